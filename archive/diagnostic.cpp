// archive/diagnostic.cpp: the message is formatted once, into a buffer
// large enough for the longest (two names of 65,535 bytes and their
// words), and the same bytes go to standard error and to the sink.
#include "archive/diagnostic.h"

#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

const char diagnostic_null[] = "null";
const char diagnostic_true[] = "true";
const char diagnostic_false[] = "false";

void (*diagnostic_sink)(const Diagnostic *diagnostic) = nullptr;

static char message_text[136 * 1024];

void diagnose(const char *kind, int exit_code, std::initializer_list<DiagnosticField> fields,
              const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message_text, sizeof message_text, format, arguments);
    va_end(arguments);
    err_printf("%s", message_text);
    if (diagnostic_sink == nullptr)
        return;
    Diagnostic diagnostic = {kind, exit_code, fields.begin(), fields.size(), message_text};
    diagnostic_sink(&diagnostic);
}

void diagnose_quietly(const char *kind, int exit_code, const char *message)
{
    diagnose_quietly(kind, exit_code, {}, message);
}

void diagnose_quietly(const char *kind, int exit_code,
                      std::initializer_list<DiagnosticField> fields, const char *message)
{
    if (diagnostic_sink == nullptr)
        return;
    Diagnostic diagnostic = {kind, exit_code, fields.begin(), fields.size(), message};
    diagnostic_sink(&diagnostic);
}

bool recovery_hint_on = false;

void hint_recovery(void)
{
    if (recovery_hint_on)
        err_printf("  (arcsift -r lists the members found in the file)\n");
}
