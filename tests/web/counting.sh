#!/usr/bin/env bash
# counting.sh WEB_BUILD: links WEB_BUILD/obj/delvox_counting.wasm, delvox.wasm as the build links
# it (the same objects, flags and exports) with every call into the allocator counted
# (tests/web/counting_alloc.cpp) and the counts, the memory's size and a deliberate allocation
# exported.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
obj="$1/obj"
export NODE_PATH=/usr/share/nodejs
mapfile -t objects < "$obj/objects.txt"
mapfile -t link < "$obj/link.txt"
em++ -std=c++17 -O2 -fno-exceptions -fno-rtti -Wall -Wextra -Werror -c "$root/tests/web/counting_alloc.cpp" -o "$obj/counting_alloc.o"
wrapped=(malloc calloc realloc aligned_alloc posix_memalign memalign free)
test_exports=_delvox_test_allocations,_delvox_test_frees,_delvox_test_memory_pages,_delvox_test_allocate
em++ "${link[@]}" "${objects[@]}" "$obj/counting_alloc.o" "${wrapped[@]/#/-Wl,--wrap=}" \
    -sEXPORTED_FUNCTIONS="$(cat "$obj/exports.txt"),$test_exports" -o "$obj/delvox_counting.wasm"
