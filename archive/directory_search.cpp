// archive/directory_search.cpp: backward over the file in pieces, with the
// 46 bytes behind each piece kept, so a header that straddles two pieces is
// seen whole. Each position is looked at once per link searched, and a
// link search ends at the first header that leads to the run.
#include "archive/directory_search.h"

#include <cstring>

#include "archive/layout.h"
#include "platform/platform.h"

enum : int64_t {
    HEADER_SIZE = ENTRY_HEADER_SIZE,
    LINK_REACH = ENTRY_HEADER_SIZE + 3 * 65535, // the longest header
    PIECE = 65536,
};

static uint8_t piece[PIECE + HEADER_SIZE];

struct BackwardReader {
    ArchiveInput *in;
    int64_t piece_start; // file position of piece[0]
    int64_t piece_end;   // of the bytes loaded
};

// Loads the piece that ends (its header tail included) around position.
static bool load_piece_ending_at(BackwardReader *r, int64_t position)
{
    int64_t start = position + 1 - PIECE;
    if (start < 0)
        start = 0;
    int64_t end = position + HEADER_SIZE;
    if (end > r->in->archive_size)
        end = r->in->archive_size;
    size_t wanted = (size_t)(end - start);
    size_t delivered = platform_read_at(r->in->handle, start, piece, wanted);
    if (delivered == 0)
        return false;
    r->piece_start = start;
    r->piece_end = start + (int64_t)delivered;
    return true;
}

struct HeaderView {
    int64_t offset;
    int64_t length; // 46 + name + extra + comment; -1 when the fixed part is cut
    uint32_t local_offset;
};

static void view_header(const BackwardReader *r, int64_t at, HeaderView *view)
{
    const uint8_t *p = piece + (at - r->piece_start);
    view->offset = at;
    if (at + HEADER_SIZE > r->piece_end) {
        view->length = -1;
        view->local_offset = 0;
        return;
    }
    view->length = HEADER_SIZE + get_u16_le(p + 28) + get_u16_le(p + 30) + get_u16_le(p + 32);
    view->local_offset = get_u32_le(p + 42);
}

// The nearest central header at or before `from` and not before `limit`
// for which accept() holds; false when there is none.
template <typename Accept>
static bool search_back(BackwardReader *r, int64_t from, int64_t limit, Accept accept,
                        HeaderView *view)
{
    int64_t at = from;
    while (at >= limit) {
        if (at < r->piece_start || at + SIGNATURE_SIZE > r->piece_end) {
            if (!load_piece_ending_at(r, at))
                return false;
        }
        int64_t low = r->piece_start > limit ? r->piece_start : limit;
        size_t span = (size_t)(at - low + 1);
        const uint8_t *base = piece + (low - r->piece_start);
        const void *lead = memrchr(base, central_signature[0], span);
        if (lead == nullptr) {
            at = low - 1;
            continue;
        }
        int64_t q = low + ((const uint8_t *)lead - base);
        if (q + SIGNATURE_SIZE <= r->piece_end &&
            memcmp(piece + (q - r->piece_start), central_signature, SIGNATURE_SIZE) == 0) {
            view_header(r, q, view);
            if (accept(*view))
                return true;
        }
        at = q - 1;
    }
    return false;
}

bool find_directory_without_end(ArchiveInput *in, DirectoryWithoutEnd *found)
{
    int64_t size = in->archive_size;
    if (size < SIGNATURE_SIZE)
        return false;
    BackwardReader r = {in, 0, 0};
    r.piece_start = size; // nothing loaded
    int64_t limit = size - LINK_REACH > 0 ? size - LINK_REACH : 0;
    HeaderView last;
    bool any = search_back(
        &r, size - SIGNATURE_SIZE, limit,
        [size](const HeaderView &v) { return v.length < 0 || v.offset + v.length >= size; }, &last);
    if (!any)
        return false;
    found->last_header_cut = last.length < 0 || last.offset + last.length > size;
    found->entries = found->last_header_cut ? 0 : 1;
    found->offsets_increase = true;
    found->last_local_offset = last.local_offset;
    bool have_whole = !found->last_header_cut;
    uint32_t later_local = last.local_offset;
    int64_t run_start = last.offset;
    for (;;) {
        int64_t link_limit = run_start - LINK_REACH > 0 ? run_start - LINK_REACH : 0;
        HeaderView link;
        int64_t target = run_start;
        bool linked = search_back(
            &r, run_start - 1, link_limit,
            [target](const HeaderView &v) {
                return v.length >= 0 && v.offset + v.length == target;
            },
            &link);
        if (!linked)
            break;
        ++found->entries;
        if (!have_whole) {
            found->last_local_offset = link.local_offset;
            have_whole = true;
        } else if (link.local_offset >= later_local || link.local_offset == SENTINEL_32) {
            found->offsets_increase = false;
        }
        later_local = link.local_offset;
        run_start = link.offset;
    }
    if (later_local == SENTINEL_32 || found->last_local_offset == SENTINEL_32)
        found->offsets_increase = false;
    found->offset = run_start;
    return true;
}
