#include "base/text/Text.h"

#include <gtest/gtest.h>

#include <random>

#include "base/http/Url.h"

namespace quillet {
namespace {

TEST(Text, TrimsEveryKindOfWhiteSpaceAndNothingElse) {
    EXPECT_EQ(trimmed(" \t\n\u3000\u0085 a b \u2028\r\n"), "a b");
    EXPECT_EQ(trimmed(" \n "), "");
    EXPECT_EQ(trimmed("\xff x \xfe"), "\xff x \xfe");
}

TEST(Text, FoldsToSimplifiedWithPhraseRules) {
    EXPECT_EQ(toSimplifiedChinese("後來皇后發展頭髮"), "后来皇后发展头发");
    EXPECT_EQ(toSimplifiedChinese("plain English"), "plain English");
    EXPECT_EQ(toSimplifiedChinese("\xff\xfe"), "\xff\xfe");
}

TEST(Text, ComparesWithoutCasePunctuationAndScript) {
    EXPECT_EQ(comparisonForm("漢字， Hello—World! 😀 $5"), "汉字helloworld5");
    EXPECT_EQ(comparisonForm("。、，"), "");
    EXPECT_EQ(comparisonForm("ÀÉ Straße"), "àéstraße");
}

TEST(Text, IsCutBetweenWhatAUserCallsCharacters) {
    EXPECT_EQ(shortened("e\u0301ab", 2), "e\u0301a…");
    EXPECT_EQ(shortened("👨‍👩‍👧é汉", 2), "👨‍👩‍👧é…");
    EXPECT_EQ(shortened("汉字", 2), "汉字");
    EXPECT_EQ(shortened("汉字", 9), "汉字");
    EXPECT_EQ(shortened("", 3), "");
    EXPECT_EQ(characterCount("👨‍👩‍👧é汉\r\n"), 4U);
    EXPECT_EQ(lastCharacters("ab👨‍👩‍👧e\u0301", 2), "👨‍👩‍👧e\u0301");
    EXPECT_EQ(lastCharacters("汉字", 9), "汉字");
    EXPECT_EQ(lastCharacters("汉字", 0), "");
}

TEST(Text, IsTotalOnAnyBytes) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> bytes(0, 255);
    for (int run = 0; run < 2'000; ++run) {
        std::string text(static_cast<std::size_t>(run % 40), ' ');
        for (auto& c : text)
            c = static_cast<char>(bytes(random));
        EXPECT_TRUE(isValidUtf8(withValidUtf8(text)));
        EXPECT_EQ(trimmed(trimmed(text)), trimmed(text));
        const auto form = comparisonForm(text);
        EXPECT_EQ(comparisonForm(form), form);
        (void)shortened(text, 5);
        (void)parseUrl(text);
    }
}

TEST(Url, TellsHostsApart) {
    EXPECT_EQ(parseUrl("HTTPS://API.Example.com/v1/x?y")->host, "api.example.com");
    EXPECT_EQ(parseUrl("https://user:pass@host.example:8443/p")->origin(),
              "https://host.example:8443");
    EXPECT_EQ(parseUrl("http://[::1]:9/")->host, "[::1]");
    EXPECT_EQ(parseUrl("https://a.example")->path, "/");
    for (const auto* bad : {"", "host.example/path", "ftp://host/", "https://", "javascript:1"})
        EXPECT_FALSE(parseUrl(bad)) << bad;
}

}  // namespace
}  // namespace quillet
