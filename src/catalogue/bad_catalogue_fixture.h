/*
 * Holds a compile-time table of inputs and expected error texts, running from content that is no
 * array of products, through syntax errors and values of the wrong kind, to size texts that cannot
 * be read. Each entry is a pair of views into string literals, so the views stay valid for the
 * whole run. Content with zero bytes goes through a helper that keeps its full length. One entry
 * also has a name of its own and enters the table by that name, so it can be used alone and a
 * change to it reaches both places.
 */
#pragma once

#include <cstddef>
#include <string_view>

// Catalogue content that loading refuses, and the whole message it is refused
// with as "products.json": the one place the tests write these messages, read
// back by the loader's unit test and by the end-to-end test of the program.
struct BadCatalogue {
  // May hold zero bytes and bytes that are not UTF-8, so it has to be passed on with its size;
  // read as a C string, some entries would end early.
  std::string_view content;
  // In the entries for values of the wrong kind, a product is named by its ProductId, or by its
  // place counted from 1, as in product #1, when it has none. The entries for unreadable sizes
  // show an empty name instead, as in product "". Syntax errors carry the parser's own wording, so
  // a parser that words them differently needs new texts here.
  std::string_view message;
};

// Content with zero bytes in it, to its last byte.
template <std::size_t N>
constexpr std::string_view withZeros(const char (&text)[N]) {
  // A view made from a plain pointer would stop at the first zero byte. The array's size counts
  // the terminating zero, which is taken off again: "[\0]" is an array of 4 and gives 3 bytes.
  // Zeros written out at the end of a literal are kept.
  return {text, N - 1};
}

// A size written as C writes hexadecimal, which the format does not take.
inline constexpr BadCatalogue kPrefixedHexSize = {
    R"([{"ProductId":"DEMO-1","Storage":"0x10000"}])",
    R"(products.json: product "DEMO-1": Storage "0x10000" is not a hexadecimal size)"};

// The column depends on the kind of value. A string or a boolean is reported at its last byte, so
// "DEMO-1" in columns 2 to 9 gives 9; an array or object at its opening bracket; a number at the
// byte after it, which is what shows that it has ended, so a 7 in column 15 gives 16. Where
// content has two mistakes, the entries also fix which one is reported: a syntax error goes before
// an earlier value of the wrong kind, and of two wrong values the first is named.
inline constexpr BadCatalogue kBadCatalogues[] = {
    // not a catalogue at all
    {"\xEF\xBB\xBF[]",
     "products.json: byte-order mark at the start of the file; save it as UTF-8 without one"},
    {withZeros("\xFF\xFE[\0]\0"), "products.json: the file is UTF-16; save it as UTF-8"},
    {withZeros("\xFE\xFF\0[\0]"), "products.json: the file is UTF-16; save it as UTF-8"},
    {"{}",
     "products.json: line 1, column 1: the catalogue must be an array of products, not an object"},
    {"7",
     "products.json: line 1, column 1: the catalogue must be an array of products, not a number"},
    {R"(["DEMO-1"])",
     "products.json: line 1, column 9: each product must be an object, not a string"},
    {"[[]]", "products.json: line 1, column 2: each product must be an object, not an array"},
    // malformed JSON
    // The byte that is not UTF-8 is read as U+FFFD, whose first two bytes the
    // parser takes for a byte-order mark cut short, and quotes as they are.
    {"\xFF[]",
     "products.json: parse error at line 1, column 1: syntax error while parsing value - invalid "
     "BOM; must be 0xEF 0xBB 0xBF if given; last read: '\xEF\xBF'"},
    {"[] x",
     "products.json: parse error at line 1, column 4: syntax error while parsing value - invalid "
     "literal; last read: '[] x'; expected end of input"},
    {"[] []",
     "products.json: parse error at line 1, column 4: syntax error while parsing value - "
     "unexpected '['; expected end of input"},
    {"[]\n x",
     "products.json: parse error at line 2, column 2: syntax error while parsing value - invalid "
     "literal; last read: '[]<U+000A> x'; expected end of input"},
    {"[{]",
     "products.json: parse error at line 1, column 3: syntax error while parsing object key - "
     "unexpected ']'; expected string literal"},
    {R"([{"A":1}] ])",
     "products.json: parse error at line 1, column 11: syntax error while parsing value - "
     "unexpected ']'; expected end of input"},
    {R"([{"RomSize":"1"}] x)",
     "products.json: parse error at line 1, column 19: syntax error while parsing value - invalid "
     "literal; last read: '\"1\"}] x'; expected end of input"},
    {withZeros("[]\0[{\"ProductId\":\"DEMO-1\",\"FlashSize\":\"7FFFFFFF\"}]"),
     "products.json: parse error at line 1, column 3: syntax error - unexpected zero byte"},
    // values of the wrong kind
    {R"([{"ProductId":7}])",
     "products.json: line 1, column 16: product #1: ProductId must be a string, not a number"},
    {R"([{"ProductId":"DEMO-1","FlashSize":16777216}])",
     R"(products.json: line 1, column 44: product "DEMO-1": FlashSize must be a string, not a )"
     "number"},
    {R"([{"ProductId":"D","FlashSize":true}])",
     R"(products.json: line 1, column 34: product "D": FlashSize must be a string, not a boolean)"},
    {"[{}, {\"ProductId\":\"D\",\n\"Storage\":[\"1\"]}]",
     R"(products.json: line 2, column 11: product "D": Storage must be a string, not an array)"},
    {R"([{"ProductId":"DEMO-1"},{"ProductId":"DEMO-2","Storage":{"Size":"10000"}}])",
     R"(products.json: line 1, column 57: product "DEMO-2": Storage must be a string, not an )"
     "object"},
    {R"([{"RomSize":"1"}])",
     "products.json: line 1, column 15: product #1: RomSize must be an integer, not a string"},
    {R"([{"ProductId":"A","RomSize":"1"}])",
     R"(products.json: line 1, column 31: product "A": RomSize must be an integer, not a string)"},
    {R"([{"RomSize":"1"},{"RomSize":true}])",
     "products.json: line 1, column 15: product #1: RomSize must be an integer, not a string"},
    {R"([{"ProductId":"DEMO-1","RomSize":1.5}])",
     R"(products.json: line 1, column 37: product "DEMO-1": RomSize must be an integer within )"
     "signed 64 bits, not 1.5"},
    {R"([{"RomSize":1.0}])",
     "products.json: line 1, column 16: product #1: RomSize must be an integer within signed 64 "
     "bits, not 1.0"},
    {R"([{"RomSize":1e3}])",
     "products.json: line 1, column 16: product #1: RomSize must be an integer within signed 64 "
     "bits, not 1e3"},
    {R"([{"FreeSize":9223372036854775808}])",
     "products.json: line 1, column 33: product #1: FreeSize must be an integer within signed 64 "
     "bits, not 9223372036854775808"},
    {R"([{"FreeSize":-9223372036854775809}])",
     "products.json: line 1, column 34: product #1: FreeSize must be an integer within signed 64 "
     "bits, not -9223372036854775809"},
    {R"([{"ProductId":"DEMO-1","FreeSize":true}])",
     R"(products.json: line 1, column 38: product "DEMO-1": FreeSize must be an integer, not a )"
     "boolean"},
    {R"([{"MaxRomSize":{}}])",
     "products.json: line 1, column 16: product #1: MaxRomSize must be an integer, not an object"},
    // size texts that are no hexadecimal size within signed 32 bits
    kPrefixedHexSize,
    {R"([{"ProductId":"DEMO-1","FlashSize":"0x1000000"}])",
     R"(products.json: product "DEMO-1": FlashSize "0x1000000" is not a hexadecimal size)"},
    {R"([{"ProductId":"DEMO-1","OtherPartitionTotal":"0x1000000"}])",
     R"(products.json: product "DEMO-1": OtherPartitionTotal "0x1000000" is not a hexadecimal )"
     "size"},
    {R"([{"ProductId":"DEMO-1","FlashSize":"1 000"}])",
     R"(products.json: product "DEMO-1": FlashSize "1 000" is not a hexadecimal size)"},
    {R"([{"ProductId":"DEMO-1","Bootloader":"+"}])",
     R"(products.json: product "DEMO-1": Bootloader "+" is not a hexadecimal size)"},
    {R"([{"FlashSize":"80000000"}])",
     R"(products.json: product "": FlashSize "80000000" is not a hexadecimal size)"},
    {R"([{"ProductId":"DEMO-1","RWFS":"-80000001"}])",
     R"(products.json: product "DEMO-1": RWFS "-80000001" is not a hexadecimal size)"},
};
