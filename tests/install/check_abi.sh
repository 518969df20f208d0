#!/usr/bin/env bash
# The shared libraries export their public interface and nothing else
# (hidden visibility, CARTARIS_API on the public declarations):
# - no symbol of an internal header: the detail and file-format namespaces,
#   the least-squares solver, the text engine; the one exception is the pair
#   of slow paths that the inline Rnd and Trunc of Plt_rtl.h call from every
#   user's code;
# - every other exported symbol is in namespace cartaris, one of the
#   package's C entry points, a weak instantiation of a standard-library
#   template (emitted by every user of it alike), or a linker-defined marker.
# Prints each library's count of exported symbols.
set -euo pipefail
internal='cartaris::(detail|gdbfile|gdbindex)::|SvdLeastSquares|TFontInstance'
inline_callees='^cartaris::detail::(RndSlow|TruncSlow)\(double\)$'
public='^((vtable|typeinfo|typeinfo name|VTT|guard variable) for |(non-)?virtual thunk to )?cartaris::'
entry_points='^(Initialize|Finalize|GetPackageInfoTable)$'
std_weak='^[WVu] ((vtable|typeinfo|typeinfo name|VTT|guard variable) for )?(std|__gnu_cxx)::'
linker='^(_edata|_end|__bss_start)$'

status=0
for lib in "$@"; do
    # "<type> <demangled name>" per defined dynamic symbol
    symbols=$(nm -D --defined-only -C "$lib" | cut -d' ' -f2-)
    bad=$(while IFS= read -r line; do
        type=${line%% *} name=${line#* }
        if [[ $name =~ $internal ]]; then
            [[ $name =~ $inline_callees ]] || echo "internal: $name"
        elif ! [[ $name =~ $public || $name =~ $entry_points || $line =~ $std_weak ||
                  $name =~ $linker ]]; then
            echo "not public ($type): $name"
        fi
    done <<<"$symbols")
    printf '%s: %d exported symbols\n' "$(basename "$lib")" "$(grep -c . <<<"$symbols")"
    if [ -n "$bad" ]; then
        printf '%s\n' "$bad" | sed 's/^/  /'
        status=1
    fi
done
exit $status
