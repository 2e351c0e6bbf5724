# Sourced by the Wine launch scripts. Sets $wine64 and $server, the 64-bit loader and server that
# make and keep a prefix: a 64-bit prefix, where a 32-bit program runs as on 64-bit Windows
# (WoW64, "Program Files (x86)"), which is where most users run the 32-bit program that ships.
# wine_for <program.exe> prints the loader for a program: 32-bit Wine (Debian's wine32) for an
# i686 one, 64-bit Wine for anything else.
wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=$(command -v wine64)
server=$(dirname "$wine64")/wineserver64
[ -x "$server" ] || server=$(command -v wineserver)
wine_for() {
  # The PE header (offset at 0x3c) starts with "PE\0\0" and the machine: 0x014c is i386.
  pe_offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  if [ -n "$pe_offset" ] && [ "$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$1" | tr -d ' ')" = 014c ]; then
    echo "$(dirname "$wine64")/wine"
  else
    echo "$wine64"
  fi
}
