#include "image/image_list.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

TEST(ListedPaths, OneALineInOrder) {
  using Paths = std::vector<std::string>;
  const std::pair<std::string_view, Paths> cases[] = {
      {"", {}},
      {"b.img\na.img\n", {"b.img", "a.img"}},
      {"b.img\r\na.img\r\n", {"b.img", "a.img"}},
      {"a.img", {"a.img"}},  // no newline at the end
      {"\n\r\na.img\n\n\nb.img\r\n\r\n", {"a.img", "b.img"}},
      {"\xEF\xBB\xBF./a.img\n", {"./a.img"}},
      {" a.img \n", {" a.img "}},  // a name may begin or end with a space
      {"a\rb.img\n", {"a\rb.img"}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(listedPaths(text), expected) << text;
  }
}
