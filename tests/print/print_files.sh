#!/usr/bin/env bash
# Print jobs become PDF files that a PDF reader takes, and picture writes PNG files:
# pages counted and measured by pdfinfo, a page's pixel read back by pdftoppm, and PNG
# sizes read from their headers. Dialogs left unanswered are asked on the terminal with
# --interactive.
#   print_files.sh PELO_PLAY
set -euo pipefail
player=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export XDG_CONFIG_HOME="$work/config"
status=0
fail() {
  echo "print_files: $*" >&2
  status=1
}
expect_equal() {  # WHAT GOT EXPECTED
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
}

cat > print.pelo <<'SCRIPT'
movie name="printed" box=0,0,320,240 window=0,22,320,262
host paper=0,0,400,300
track 1 sprite width=320 height=240 samples=3 duration=1800 printable=1
image 1 1 width=320 height=240 color=0,0,65535
sprite 1 1
W312 0x12000001 1
W008 0x12000001 1 0 1800 0     # three pages, the frame centred
W00M 3 0 0 0                   # one page, stretched
tick 240
W00: -1
W00: -1
picture "frame.png"
SCRIPT

"$player" --print-to pdf print.pelo > out.txt
expect_equal "job 1's pages" "$(pdfinfo pdf/job-1.pdf | sed -n 's/^Pages: *//p')" 3
expect_equal "job 1's page size" "$(pdfinfo pdf/job-1.pdf | sed -n 's/^Page size: *//p')" "400 x 300 pts"
expect_equal "job 2's pages" "$(pdfinfo pdf/job-2.pdf | sed -n 's/^Pages: *//p')" 1
grep -q 'print job 1 document ended pages=3 file="pdf/job-1.pdf"' out.txt || fail "no file= line for job 1"

# One pixel of a page, at 72 dots per inch: a point a pixel. The centred frame lies at
# 40,30 to 360,270 on job 1's pages; job 2 stretches it over the whole page.
pixel() {  # FILE X Y
  pdftoppm -r 72 -f 1 -l 1 -x "$2" -y "$3" -W 1 -H 1 -singlefile "$1" "$work/pixel"
  tail -c 3 "$work/pixel.ppm" | od -An -tu1 | tr -s ' ' | sed 's/^ //'
}
expect_equal "job 1, inside the frame" "$(pixel pdf/job-1.pdf 50 40)" "0 0 255"
expect_equal "job 1, outside the frame" "$(pixel pdf/job-1.pdf 20 20)" "255 255 255"
expect_equal "job 2, a corner of the page" "$(pixel pdf/job-2.pdf 2 2)" "0 0 255"

# The window as a PNG: its signature, then the width and height of its header.
expect_equal "PNG signature" "$(head -c 8 frame.png | od -An -tx1 | tr -d ' \n')" "89504e470d0a1a0a"
expect_equal "PNG size" "$(head -c 24 frame.png | tail -c 8 | od -An -tu1 | tr -s ' ' | sed 's/^ //')" \
  "0 0 1 64 0 0 0 240"

# A file name: job 1 writes it, job N NAME-N.pdf; a job without pages writes none.
cat > refused.pelo <<'SCRIPT'
host refuse=print-pages
track 1 sprite width=10 height=10
W312 0x12000001 1
W008 0x12000001 1 0 0 0
tick 120
SCRIPT
"$player" --print-to one.pdf print.pelo > /dev/null
[ -f one.pdf ] && [ -f one-2.pdf ] || fail "--print-to one.pdf wrote $(ls)"
"$player" --print-to none refused.pelo > refused.txt
[ ! -e none/job-1.pdf ] || fail "a job without pages wrote a file"
grep -qx 'print job 1 document ended pages=0' refused.txt || fail "the refused job's document did not end"

# Asked on the terminal: "ok" accepts, anything else cancels.
cat > ask.pelo <<'SCRIPT'
track 1 sprite width=10 height=10
W312 0x12000001 1
answer print cancel
W008 0x12000001 1 0 0 3
tick 60
SCRIPT
printf 'ok\nno thanks\n' | "$player" --interactive ask.pelo > ask.txt 2> asked.txt
grep -qx 'print job 1 dialog page-setup -> ok' ask.txt || fail "the terminal's ok was not taken"
grep -qx 'print job 1 dialog print -> cancel' ask.txt || fail "the script's answer did not come first"
grep -q 'print job 1 dialog page-setup: ok or cancel?' asked.txt || fail "the terminal was not asked"
printf 'no thanks\n' | "$player" --interactive ask.pelo > ask.txt 2> /dev/null
grep -qx 'print job 1 dialog page-setup -> cancel' ask.txt || fail "anything but ok did not cancel"

exit "$status"
