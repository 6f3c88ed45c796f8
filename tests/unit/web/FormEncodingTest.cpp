/*
 * Table-driven checks of the text that goes into a request and of the addresses it goes to. Each
 * row pairs one input with the exact expected output, and the row's name or input is printed on
 * failure.
 */
#include "web/core/FormEncoding.h"
#include "web/core/ServiceAddress.h"

#include <gtest/gtest.h>

namespace voxmira {
namespace {

TEST(FormEncoding, FieldsInOrderWithEveryByteThatNeedsItEscaped)
{
    // Only the first = of a field splits name from value, so "v=a=b&c+d" keeps one plain = and the
    // second becomes %3D. A field without = gets one: "flag" gives "flag=" and "" gives "=".
    struct Case { const char* name; std::vector<std::string> fields; const char* body; };
    const Case cases[] = {
        {"none", {}, ""},
        {"order kept", {"cmd=check", "b=2", "a=1"}, "cmd=check&b=2&a=1"},
        {"value with = & + and a line break", {"v=a=b&c+d\r\ne"}, "v=a%3Db%26c%2Bd%0D%0Ae"},
        {"blank and non-ASCII", {"appname=MIRTANE - Voxmira", "n=Zoë"}, "appname=MIRTANE%20-%20Voxmira&n=Zo%C3%AB"},
        {"unreserved stay", {"k=AZaz09-_.~"}, "k=AZaz09-_.~"},
        {"empty value", {"x="}, "x="},
        {"no = at all", {"flag"}, "flag="},
        {"empty field", {"", "a=1"}, "=&a=1"},
        {"name escaped too", {"a b=c"}, "a%20b=c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeFormFields(c.fields), c.body) << c.name;
}

TEST(ServiceAddress, SchemeRuleAndEndpoints)
{
    EXPECT_TRUE(isSecureAddress("https://h/p"));
    for (const char* plain : {"http://h/p", "HTTPS://h/p", "Https://h/p", "https:/h", " https://h", "", "ftp://h"})
        EXPECT_FALSE(isSecureAddress(plain)) << plain;
    EXPECT_EQ(UpdateEndpoint("127.0.0.1:8080"), "127.0.0.1:8080/php/check2.php");
    EXPECT_EQ(FeedbackEndpoint("www.site.test"), "www.site.test/php/feedback.php");
}

TEST(ServiceAddress, OnlyWebAddressesFromTheNetworkAreOpened)
{
    struct Case { const char* address; const char* opened; };
    const Case cases[] = {
        {"https://dl.example/v1.4/setup.exe", "https://dl.example/v1.4/setup.exe"},
        {"http://dl.example", "http://dl.example"},
        {"HTTP://dl.example/x?a=b#c", "HTTP://dl.example/x?a=b#c"},
        {"", "http://maker.test"},
        {"file:///etc/passwd", "http://maker.test"},
        {"javascript:alert(1)", "http://maker.test"},
        {"/usr/bin/xterm", "http://maker.test"},
        {"mailto:a@b", "http://maker.test"},
        {"https://", "http://maker.test"},
        {"https:///path", "http://maker.test"},
        {"https://dl.example/a b", "http://maker.test"},
        {"https://dl.example/\n", "http://maker.test"},
        {" https://dl.example", "http://maker.test"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(browserSafeAddress(c.address, "maker.test"), c.opened) << c.address;
}

} // namespace
} // namespace voxmira
