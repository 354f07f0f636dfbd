// report/method_text.cpp: the names of methods 0 to 8 are the verbose
// report's own; later ones come from the format's names.
#include "report/method_text.h"

#include "archive/format_codes.h"
#include "archive/format_names.h"
#include "report/host_names.h"
#include "report/text_builder.h"

// Gives a compression method its wording in the report, trying three sources in turn: this table,
// then the format's own names, then the bare number. METHOD_UNKNOWN is both the table's size and
// the index that means no entry, so testing for it also keeps the lookup in bounds.
const PaddedText method_report_names[METHOD_UNKNOWN] = {padded_text("none (stored)"),
                                                        padded_text("shrunk"),
                                                        padded_text("reduced (factor 1)"),
                                                        padded_text("reduced (factor 2)"),
                                                        padded_text("reduced (factor 3)"),
                                                        padded_text("reduced (factor 4)"),
                                                        padded_text("imploded"),
                                                        padded_text("tokenized"),
                                                        padded_text("deflated")};

// Returns the position after the text, for the caller to go on from, and adds no terminator
// itself. Method 8 gives "deflated"; a method 65535 with no name gives "unknown (65535)", 15
// bytes.
char *put_method_report_name(char *at, uint16_t method)
{
    int index = method_index(method);
    if (index != METHOD_UNKNOWN)
        return put_bytes(at, method_report_names[index].text, method_report_names[index].length);
    const char *modern_name = method_report_name(method);
    if (modern_name != nullptr)
        return put_text(at, modern_name);
    at = PUT_LITERAL(at, "unknown (");
    at = put_signed(at, method, 0);
    return put_char(at, ')');
}
