// archive/diagnostic.h: every message about the archive passes through
// here on its way to standard error, with a stable kind word, the result
// code it raises and the numbers it reports, so that a listing for
// programs can carry the same diagnosis in its own stream.
#pragma once
#include <cstddef>
#include <initializer_list>

#include "archive/exact_count.h"

// Texts a field may point to that the JSON listing writes as the literals
// null, true and false.
extern const char diagnostic_null[];
extern const char diagnostic_true[];
extern const char diagnostic_false[];

// A number the message reports, or (text not nullptr) a word.
struct DiagnosticField {
    const char *key;
    ExactCount number;
    const char *text;
};

struct Diagnostic {
    const char *kind;
    int exit_code; // the result code the message stands for
    const DiagnosticField *fields;
    size_t field_count;
    const char *message; // the text as written to standard error
};

// Receives each diagnostic; nullptr (the default) when nothing listens.
extern void (*diagnostic_sink)(const Diagnostic *diagnostic);

// Writes the message, formatted as printf does, to standard error, then
// hands the diagnostic to the sink.
void diagnose(const char *kind, int exit_code, std::initializer_list<DiagnosticField> fields,
              const char *format, ...) __attribute__((format(printf, 4, 5)));

// Hands a diagnostic to the sink alone: for an end of the run that the
// error stream, as designed, passes over in silence.
void diagnose_quietly(const char *kind, int exit_code, const char *message);
void diagnose_quietly(const char *kind, int exit_code,
                      std::initializer_list<DiagnosticField> fields, const char *message);

// After a message that ends a listing which recovery could carry on, a
// line naming the option that lists the members found, when cli/ has
// turned it on (standard error a terminal, a format for people).
extern bool recovery_hint_on;
void hint_recovery(void);
