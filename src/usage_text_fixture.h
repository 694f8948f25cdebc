#pragma once

#include <string_view>

// The option lines of the usage text, after its first line, "Usage of
// PROGRAM:": written out once, for the options' unit test and for the
// end-to-end tests, which see it on standard error whole.
inline constexpr std::string_view kUsageOptions =
    "  -baseline string\n    \ta JSON report of an earlier run: each image's size is compared "
    "with the one of the same relative path there\n"
    "  -c string\n    \tpath to products.json\n"
    "  -d string\n    \trom dir\n"
    "  -exclude pattern\n    \ta sweep leaves alone what this pattern matches by its path "
    "below the swept directory, with / between folders, and does not enter a folder it "
    "matches (** matches across folders); may be given more than once\n"
    "  -f string\n    \trom file\n"
    "  -files-from string\n    \tcheck the images this file lists, one path a line, in its "
    "order (\"-\": standard input), after the -f image if any; the reports name each by its "
    "path as listed, less a leading ./, as a sweep of the folder the list was made in names it\n"
    "  -gate\n    \tevery check a release gate wants: the same as -verify -strict -lint "
    "-keep-going, but for any of them given =false\n"
    "  -j int\n    \tcheck at most this many images of a sweep at once, reported in the "
    "same order (1: one at a time; by default as many as keep the file system busy, up to "
    "64)\n"
    "  -json string\n    \talso write a JSON report to this file "
    "(\"-\": standard output, in place of the text)\n"
    "  -junit string\n    \talso write a JUnit XML report to this file (\"-\": standard output)\n"
    "  -keep-going\n    \ta file or directory of the sweep that cannot be checked is a failing "
    "result, and the sweep goes on\n"
    "  -lint\n    \tpoint out catalogue mistakes that loading accepts silently\n"
    "  -markdown string\n    \talso write a summary in GitHub-flavoured Markdown to this file, "
    "for a pull request or a CI job's summary (\"-\": standard output, in place of the text)\n"
    "  -match pattern\n    \ta sweep checks the files whose name this pattern matches (*, ? "
    "and [...], letter case and all) in place of *.trx; may be given more than once\n"
    "  -max-growth amount\n    \twith -baseline, an image that grew by more than this fails: "
    "bytes, with K, M, G, KiB, MiB or GiB (powers of 1024) or KB, MB or GB (powers of 1000), "
    "such as 64K or 1.5MiB, or a share of its size in the baseline, such as 5%\n"
    "  -min-free amount\n    \tan image that fits with less free space than this fails: "
    "bytes, with K, M, G, KiB, MiB or GiB (powers of 1024) or KB, MB or GB (powers of 1000), "
    "such as 64K or 1.5MiB, or a share of its product's maximum, such as 5%\n"
    "  -strict\n    \talso \"Error\" when the sweep finds no image, or a name that -match (by "
    "default *.trx) matches only in another letter case\n"
    "  -v\n    \tsay which catalogue is used, name each failing image with its failures and "
    "sum up the images checked, on standard error\n"
    "  -verify\n    \talso check the header and data checksums, as the boot loader does\n"
    "  -version\n    \tprint the version and exit\n";
