# Makes the Windows ZIP's README.txt from README.md: the title and opening
# paragraph, then the sections a Windows user needs, in plain text for
# Notepad. One source, so the two can never tell different things.
# Usage: awk -f readme-txt.awk README.md >README.txt
BEGIN {
  wanted["Windows quick start"] = 1
  wanted["Options"] = 1
  wanted["Exit status"] = 1
  width = 78
  keep = 1  # the title and the opening paragraph come before any section
}

# A line of output; blank lines wait, so that none doubles or ends the file.
function out(line) {
  if (line == "") {
    blank = printed
    return
  }
  if (blank) print ""
  blank = 0
  printed = 1
  print line
}

function heading(title, rule) {
  out(title)
  gsub(/./, rule, title)
  out(title)
}

# Markdown's inline marks dropped. A link in parentheses points to a page
# the ZIP does not hold, so it goes; other links keep their text.
function plain(text) {
  gsub(/ \(\[[^]]*\]\([^)]*\)\)/, "", text)
  while (match(text, /\[[^]]*\]\([^)]*\)/)) {
    link = substr(text, RSTART, RLENGTH)
    sub(/\]\(.*/, "", link)
    text = substr(text, 1, RSTART - 1) substr(link, 2) substr(text, RSTART + RLENGTH)
  }
  gsub(/`|\*\*/, "", text)
  gsub(/\\\|/, "|", text)
  return text
}

# A table of two columns: its rows wait until its width is known, then each
# is the first cell and the second wrapped beside it. The header goes.
function table_row(line) {
  if (++rows <= 2) return
  gsub(/\\\|/, "\001", line)
  split(line, cells, /[ ]*\|[ ]*/)
  first[rows] = plain(cells[2])
  second[rows] = plain(cells[3])
  gsub(/\001/, "|", first[rows])
  gsub(/\001/, "|", second[rows])
  if (length(first[rows]) > first_width) first_width = length(first[rows])
}

function end_table(    row, words, count, i, line, indent) {
  indent = sprintf("%" (first_width + 4) "s", "")
  for (row = 3; row <= rows; row++) {
    line = sprintf("  %-" first_width "s  ", first[row])
    count = split(second[row], words, / /)
    for (i = 1; i <= count; i++) {
      if (length(line) + length(words[i]) > width && line != indent) {
        out(line)
        line = indent
      }
      line = line (line ~ / $/ ? "" : " ") words[i]
    }
    out(line)
  }
  rows = 0
  first_width = 0
}

!fenced && /^\|/ { if (keep) table_row($0); next }
rows { end_table() }
/^```/ { fenced = !fenced; next }
fenced { if (keep) out("  " $0); next }
/^## / {
  keep = substr($0, 4) in wanted
  if (keep) heading(substr($0, 4), "-")
  next
}
!keep { next }
/^# / { heading(substr($0, 3), "="); next }
{ out(plain($0)) }
END { if (rows) end_table() }
