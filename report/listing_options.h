// report/listing_options.h: what the user asked to see. Filled once from
// the command line before the archive is opened, read-only afterwards.
#pragma once

enum ListingFormat {
    FORMAT_SUMMARY_ONLY = 0, // header and/or totals lines only
    FORMAT_NAMES_ONLY = 1,
    FORMAT_SHORT = 3,
    FORMAT_MEDIUM = 4,
    FORMAT_LONG = 5,
    FORMAT_VERBOSE = 10,
    FORMAT_JSON = 20, // one JSON object per line, for programs
};

struct ListingOptions {
    ListingFormat format;
    bool show_header;
    bool show_totals;
    // List what a damaged archive still holds, from its local headers.
    bool recover;
    bool check;       // compare the local headers and the layout with the directory
    bool all_files;   // no filespec given: every member is selected
    char **filespecs; // the arguments after the archive name
    int filespec_count;
};
extern ListingOptions listing_options;
