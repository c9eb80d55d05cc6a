#!/bin/sh
# Makes the producer files from the documents in fuentes/ (Debian: libreoffice-writer-nogui,
# abiword). Run once by hand; the results are kept beside this script.
#   lo_*.rtf, lo_*.txt: LibreOffice Writer's RTF and its own text export of that RTF.
#   ab_*.rtf, ab_*.txt: AbiWord's RTF and text export of the same document (the lists from
#   LibreOffice's RTF, as AbiWord's OpenDocument import drops them).
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
perfil="-env:UserInstallation=file://$tmp/perfil"
soffice "$perfil" --headless --convert-to rtf --outdir "$tmp" fuentes/*.fodt
soffice "$perfil" --headless --convert-to odt --outdir "$tmp" fuentes/*.fodt
for f in "$tmp"/*.rtf; do n=$(basename "$f" .rtf); mv "$f" "lo_$n.rtf"; done
soffice "$perfil" --headless --convert-to "txt:Text (encoded):UTF8" --outdir . lo_*.rtf
for n in tabla salto simbolos imagenes cabecera; do
  abiword --to=rtf -o "ab_$n.rtf" "$tmp/$n.odt"
  abiword --to=txt -o "ab_$n.txt" "$tmp/$n.odt"
done
for n in numerada vinetas; do
  abiword --to=rtf -o "ab_$n.rtf" "lo_$n.rtf"
  abiword --to=txt -o "ab_$n.txt" "lo_$n.rtf"
done
rm -rf "$tmp"
