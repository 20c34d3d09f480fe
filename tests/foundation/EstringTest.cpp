// Tests: the byte text.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/Estring.h"

#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(EstringStorage, NullTextIsEmptyAndValid)
{
    // The cast selects the constructor that takes text; Estring also has one that takes an int to
    // reserve.
    Estring built(static_cast<const char*>(nullptr));
    EXPECT_STREQ(built.Text(), "");
    EXPECT_EQ(built.Length(), 0);

    Estring assigned("something");
    assigned = static_cast<const char*>(nullptr);
    EXPECT_STREQ(assigned.Text(), "");
    // The smallest capacity, which is also what nine characters were given at construction;
    // assigning null does not change it.
    EXPECT_EQ(assigned.Capacity(), 21u);
}

TEST(EstringStorage, ConstructionCapacity)
{
    struct Case {
        int length;
        unsigned capacity;
    };
    // Capacity counts the terminator. Up to 20 characters fit in the smallest buffer of 21; beyond
    // that, construction takes twice the length plus one, so 21 gives 43 and 100 gives 201.
    const Case cases[] = {{0, 21}, {1, 21}, {20, 21}, {21, 43}, {100, 201}};
    for (const Case& c : cases) {
        std::string source(static_cast<size_t>(c.length), 'x');
        Estring fromText(source.c_str());
        Estring copy(fromText);
        EXPECT_EQ(fromText.Capacity(), c.capacity) << c.length;
        EXPECT_EQ(copy.Capacity(), c.capacity) << c.length;
        EXPECT_STREQ(copy.Text(), source.c_str());
    }
}

TEST(EstringStorage, ReserveCapacity)
{
    struct Case {
        int reserve;
        unsigned capacity;
    };
    // An int asks for room for that many characters and gets just that plus the terminator,
    // without doubling: 21 gives 22. Small and negative requests fall back to 21.
    const Case cases[] = {{-5, 21}, {0, 21}, {20, 21}, {21, 22}, {500, 501}};
    for (const Case& c : cases) {
        Estring s(c.reserve);
        EXPECT_EQ(s.Capacity(), c.capacity) << c.reserve;
        EXPECT_STREQ(s.Text(), "");
    }
    EXPECT_EQ(Estring().Capacity(), 21u);
}

TEST(EstringStorage, AssignmentGrowsByThirteenTenthsAndNeverShrinks)
{
    Estring s;
    s = std::string(30, 'a').c_str();
    // Thirty characters need 31 bytes, and thirteen tenths of 31, cut to a whole number, is 40.
    EXPECT_EQ(s.Capacity(), 40u);
    s = "short";
    EXPECT_EQ(s.Capacity(), 40u);
    EXPECT_STREQ(s.Text(), "short");
    // The boundary: 39 characters and the terminator fill 40 bytes exactly, while the 40
    // characters assigned next need 41 and force a growth.
    s = std::string(39, 'b').c_str();
    EXPECT_EQ(s.Capacity(), 40u);
    s = std::string(40, 'c').c_str();
    EXPECT_EQ(s.Capacity(), 53u);

    Estring other("tiny");
    // Copy assignment takes the text but not the smaller capacity of its source.
    s = other;
    EXPECT_EQ(s.Capacity(), 53u);
    EXPECT_STREQ(s.Text(), "tiny");
}

TEST(EstringStorage, AppendDoublesTheCombinedLength)
{
    Estring s(std::string(20, 'a').c_str());
    s += "b";
    EXPECT_EQ(s.Capacity(), 43u);  // 2 * 21 + 1
    EXPECT_EQ(s.Length(), 21);

    // Appending a byte sizes the new buffer from the length before the append, unlike appending
    // text, which uses the combined length. Both start here from 20 characters, which fill the
    // smallest buffer.
    Estring bytes(std::string(20, 'a').c_str());
    bytes += 'z';
    EXPECT_EQ(bytes.Capacity(), 41u);  // 2 * 20 + 1
    EXPECT_STREQ(bytes.Text() + 20, "z");

    Estring nothing("x");
    nothing += static_cast<const char*>(nullptr);
    EXPECT_STREQ(nothing.Text(), "x");
}

TEST(EstringStorage, AppendOfItselfSurvivesReallocation)
{
    Estring s(std::string(20, 'q').c_str());
    // Source and target are the same buffer, and 40 characters do not fit in it. The old bytes
    // must still be readable while the new buffer is filled.
    s += s;
    EXPECT_EQ(s.Length(), 40);
    EXPECT_EQ(std::string(s.Text()), std::string(40, 'q'));

    Estring t("abcdefghij");
    std::string expected = "abcdefghij";
    // The length runs 10, 15, 25, 45, 85, 165. The first round fits in place, where the append
    // overwrites the very terminator that ends its source; the second outgrows the 21 bytes and
    // has to move.
    for (int i = 0; i < 5; ++i) {
        t += t.Text() + 5;  // a tail of its own buffer
        // substr makes a separate copy first, so the expected text does not depend on how an
        // overlapping append behaves.
        expected += expected.substr(5);
        EXPECT_EQ(std::string(t.Text()), expected);
    }
}

TEST(EstringStorage, MovedFromIsEmptyAndUsable)
{
    Estring big(std::string(50, 'm').c_str());
    unsigned capacity = big.Capacity();
    Estring taken(std::move(big));
    // The same capacity as before the move, where the smallest one would not hold the 50
    // characters.
    EXPECT_EQ(taken.Capacity(), capacity);
    EXPECT_EQ(taken.Length(), 50);
    EXPECT_STREQ(big.Text(), "");  // NOLINT: moved-from is specified empty
    // A moved-from text must accept new content, not just report itself empty.
    big += "again";
    EXPECT_STREQ(big.Text(), "again");

    // Short enough for the smallest capacity, so this covers the move of a short text beside the
    // long one above.
    Estring small("inline");
    Estring moved(std::move(small));
    EXPECT_STREQ(moved.Text(), "inline");
    EXPECT_EQ(moved.Capacity(), 21u);
}

// The length is remembered between appends; every way of writing into the
// buffer in place must still be seen by the next Length and append.
TEST(EstringAccess, InPlaceWritesAreSeenByLengthAndAppend)
{
    // The lambdas capture nothing and so convert to plain function pointers, which lets one table
    // hold different ways of writing.
    struct Case {
        const char* name;
        void (*write)(Estring&);
        const char* expected;
    };
    // Each row starts from "abcd", changes it and gets a '+' appended. A write that shortens the
    // text must pull the '+' forward: a NUL at index 2 leaves "ab", so the result is "ab+".
    const Case cases[] = {
        {"NUL through Text", [](Estring& s) { s.Text()[2] = '\0'; }, "ab+"},
        {"longer through Text", [](Estring& s) { std::strcpy(s.Text(), "abcdefgh"); }, "abcdefgh+"},
        {"NUL through CharAt", [](Estring& s) { s.CharAt(1) = '\0'; }, "a+"},
        {"NUL through []", [](Estring& s) { s[0] = '\0'; }, "+"},
        {"appended NUL byte", [](Estring& s) { s += '\0'; }, "abcd+"},
        {"DropLeft", [](Estring& s) { s.DropLeft(3); }, "d+"},
        {"DropLeft past the end", [](Estring& s) { s.DropLeft(9); }, "+"},
        {"Append of bytes", [](Estring& s) { s.Append("xyz", 2); }, "abcdxy+"},
        {"Append of none", [](Estring& s) { s.Append("xyz", -1); }, "abcd+"},
    };
    for (const Case& c : cases) {
        Estring s("abcd");
        c.write(s);
        // Shows whether the remembered length is stale: with the old length of 4 the '+' would
        // land behind an earlier NUL, and the text would seem to lack it.
        s += '+';
        EXPECT_STREQ(s.Text(), c.expected) << c.name;
        EXPECT_EQ(s.Length(), static_cast<int>(std::strlen(c.expected))) << c.name;
    }
}

TEST(EstringAccess, ByteAppendsBuildALongText)
{
    Estring s;
    std::string expected;
    // Enough appends to pass through many reallocations; the letters cycle through a to z, so a
    // lost or misplaced byte shows in the comparison.
    for (int i = 0; i < 100000; ++i) {
        char c = static_cast<char>('a' + i % 26);
        s += c;
        expected += c;
    }
    EXPECT_EQ(s.Length(), 100000);
    EXPECT_EQ(std::string(s.Text()), expected);
    // The copy must take over the full length as well as the bytes, or the append would land in
    // the wrong place.
    Estring copy(s);
    copy += "!";
    EXPECT_EQ(copy.Length(), 100001);
}

TEST(EstringAccess, CharAtClampsToTheBuffer)
{
    Estring s("abc");
    EXPECT_EQ(s.CharAt(1), 'b');
    s.CharAt(1) = 'X';
    EXPECT_STREQ(s.Text(), "aXc");
    s.CharAt(1000) = 'Z';  // lands on capacity - 1, inside the buffer
    EXPECT_EQ(s.Text()[20], 'Z');
    // The terminator at index 3 is untouched, so a write far behind it does not lengthen the text.
    EXPECT_STREQ(s.Text(), "aXc");
    // A negative index is raised to 0.
    EXPECT_EQ(s.CharAt(-4), 'a');
}

TEST(EstringSearch, FindTable)
{
    Estring s("a/b/c");
    EXPECT_EQ(s.Find('/'), 1);
    EXPECT_EQ(s.FindLast('/'), 3);
    // The terminator is not part of the text, so searching for NUL finds nothing; C's strchr would
    // return its position.
    EXPECT_EQ(s.Find('\0'), -1);
    EXPECT_EQ(s.FindLast('\0'), -1);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.FindLast('x'), -1);
    EXPECT_EQ(s.FindText("b/c"), 2);
    EXPECT_EQ(s.FindText("B/C"), -1);  // byte search, not folded
    EXPECT_EQ(s.FindText("zz"), -1);
    EXPECT_EQ(s.FindText(nullptr), -1);
}

TEST(EstringSearch, ReplaceFirst)
{
    struct Case {
        const char* text;
        const char* find;
        const char* by;
        bool replaced;
        const char* result;
    };
    // Only the first occurrence changes. In the second row three characters become thirty, which
    // outgrows the smallest buffer, and an empty replacement deletes what was found.
    const Case cases[] = {
        {"one two one", "one", "1", true, "1 two one"},
        {"one two", "two", "a much longer replacement text", true, "one a much longer replacement text"},
        {"abc", "x", "y", false, "abc"},
        {"abc", "b", "", true, "ac"},
        {"", "x", "y", false, ""},
    };
    for (const Case& c : cases) {
        Estring s(c.text);
        EXPECT_EQ(s.ReplaceFirst(c.find, c.by), c.replaced) << c.text;
        EXPECT_STREQ(s.Text(), c.result) << c.text;
    }
}

TEST(EstringSlices, ClampingTable)
{
    // Holds the result itself, so every slice has already been taken by the time the loop compares
    // them.
    struct Case {
        const char* name;
        Estring result;
        const char* expected;
    };
    const Estring abc("abc");
    const Estring abcdef("abcdef");
    // Counts beyond the text are cut to what is there. For Mid, a count of 0 means up to the end,
    // the same as leaving it out, and a negative start counts as 0 without shortening the count:
    // Mid(-1, 2) is "ab". Chop drops characters from the right.
    const Case cases[] = {
        {"Left(-3)", abc.Left(-3), ""},
        {"Left(0)", abc.Left(0), ""},
        {"Left(2)", abc.Left(2), "ab"},
        {"Left(10)", abc.Left(10), "abc"},
        {"Mid(2,0)", abcdef.Mid(2, 0), "cdef"},
        {"Mid(2)", abcdef.Mid(2), "cdef"},
        {"Mid(1,2)", abcdef.Mid(1, 2), "bc"},
        {"Mid(4,10)", abcdef.Mid(4, 10), "ef"},
        {"Mid(10,2)", abc.Mid(10, 2), ""},
        {"Mid(-1,2)", abc.Mid(-1, 2), "ab"},
        {"Right(10)", abc.Right(10), "abc"},
        {"Right(2)", abc.Right(2), "bc"},
        {"Right(0)", abc.Right(0), ""},
        {"Right(-1)", abc.Right(-1), ""},
        {"Chop(5)", abc.Chop(5), ""},
        {"Chop(3)", abc.Chop(3), ""},
        {"Chop(1)", abc.Chop(1), "ab"},
        {"Chop(0)", abc.Chop(0), "abc"},
        {"Chop(-2)", abc.Chop(-2), "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.result.Text(), c.expected) << c.name;
    }
    // Slicing returns new texts and leaves the source as it was.
    EXPECT_STREQ(abc.Text(), "abc");
}

TEST(EstringSlices, TrimAllSixWhiteSpaceBytes)
{
    // The space between the two words must survive; only the ends are trimmed.
    const Estring s(" \t\n\v\f\rword one \t\n\v\f\r");
    EXPECT_STREQ(s.TrimLeft().Text(), "word one \t\n\v\f\r");
    EXPECT_STREQ(s.TrimRight().Text(), " \t\n\v\f\rword one");
    EXPECT_STREQ(s.Trim().Text(), "word one");
    EXPECT_STREQ(Estring("   ").Trim().Text(), "");
    // The byte 0xA0 is a no-break space in Latin-1 but is not one of the six, so it stays.
    EXPECT_STREQ(Estring("\xa0x\xa0").Trim().Text(), "\xa0x\xa0");
}

TEST(EstringConcat, AllOperandForms)
{
    Estring a("ab");
    EXPECT_STREQ((a + Estring("cd")).Text(), "abcd");
    EXPECT_STREQ((a + "cd").Text(), "abcd");
    EXPECT_STREQ(("cd" + a).Text(), "cdab");
    EXPECT_STREQ((a + static_cast<const char*>(nullptr)).Text(), "ab");
    // Concatenation builds a new text; the left operand does not change.
    EXPECT_STREQ(a.Text(), "ab");

    // The result is reserved for the combined length.
    Estring longer = Estring(std::string(15, 'x').c_str()) + std::string(15, 'y').c_str();
    // 15 + 15 characters and the terminator. Doubling the combined length, as appending does,
    // would give 61.
    EXPECT_EQ(longer.Capacity(), 31u);
    EXPECT_EQ(longer.Length(), 30);
}

TEST(EstringCompare, CaseOfAsciiLettersOnly)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Two choices decide these rows. Bytes compare unsigned, so 0xE4 is 228 and lies above 'a' at
    // 97; as a signed char it would be -28. Letters fold to lower case; folding to upper would put
    // '[' after 'A' and flip the last two signs.
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"abc", "ABD", -1},
        {"ABD", "abc", 1},
        {"ab", "abc", -1},
        {"", "", 0},
        {"\xe4", "\xc4", 1},  // above 127: no folding
        {"\xc4", "\xc4", 0},
        {"a", "\xe4", -1},  // bytes compare unsigned
        {"[", "a", -1},     // '[' is between 'Z' and 'a'; 'A' folds to 'a'
        {"[", "A", -1},
    };
    for (const Case& c : cases) {
        int r = CompareNoCase(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since its sign is all that the table fixes.
        int sign = (r > 0) - (r < 0);
        EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b;
    }
    // Null compares as an empty text.
    EXPECT_EQ(CompareNoCase(nullptr, ""), 0);
}

TEST(EstringCompare, Operators)
{
    Estring abc("abc");
    EXPECT_TRUE(abc == "ABC");
    // A literal on the left cannot call a member of Estring, so this form depends on a non-member
    // operator or a reversed candidate.
    EXPECT_TRUE("ABC" == abc);
    EXPECT_TRUE(abc == Estring("aBc"));
    EXPECT_FALSE(abc != "ABC");
    EXPECT_TRUE(abc != "abd");
    EXPECT_TRUE(abc < "ABD");
    EXPECT_TRUE("ABD" > abc);
    // Differs only in case, so the two sides are equal, and both <= and >= must hold.
    EXPECT_TRUE(abc <= "ABC");
    EXPECT_TRUE(abc >= "ABC");
    EXPECT_FALSE(abc > Estring("abd"));
    EXPECT_TRUE(Estring("b") >= Estring("A"));
}

TEST(EstringNumbers, ToIntTable)
{
    struct Case {
        const char* text;
        int32_t value;
    };
    // Leading white space and one sign are accepted, then digits up to the first other character;
    // without digits the value is 0. Larger numbers keep their low 32 bits: 3232235777 -
    // 4294967296 = -1062731519.
    const Case cases[] = {
        {"  -42abc", -42},
        {"x1", 0},
        {"+7", 7},
        {"", 0},
        {"-", 0},
        {"\t\n12", 12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"4294967295", -1},           // wraps in 32 bits
        {"3232235777", -1062731519},  // an address above 2^31 keeps its bits
        {"12 34", 12},
        {"--5", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToInt(c.text), c.value) << c.text;
    }
    EXPECT_EQ(ToInt(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(ToInt(Estring("99")), 99);
}

TEST(EstringNumbers, ToInt64ReadsSixtyFourBitsAndRefusesWhatDoesNotFit)
{
    struct Case {
        const char* text;
        bool fits;
        int64_t value;
    };
    // 18446744073709551616 is 2 to the 64th and would wrap to exactly 0, so overflow cannot be
    // judged from the wrapped value. The row of leading zeros shows that the number of digits does
    // not decide it either.
    const Case cases[] = {
        {"", true, 0},
        {"  -42abc", true, -42},
        {"x1", true, 0},
        {"5000000000", true, 5000000000LL},
        {"+3221225472", true, 3221225472LL},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"99999999999999999999", false, 0},
        {"18446744073709551616", false, 0},
        {"000000000000000000000000012", true, 12},
    };
    for (const Case& c : cases) {
        // A value that no row expects, so the check below can prove that a refused number leaves
        // the caller's variable untouched.
        int64_t value = 77;
        EXPECT_EQ(ToInt64(c.text, &value), c.fits) << c.text;
        EXPECT_EQ(value, c.fits ? c.value : 77) << c.text;
    }
    int64_t value = 5;
    // Null counts as an empty text: it succeeds and stores 0 over the 5.
    EXPECT_TRUE(ToInt64(static_cast<const char*>(nullptr), &value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(ToInt64(Estring("12"), &value));
    EXPECT_EQ(value, 12);
}

// The bounded form reads no further than its end, NUL or not.
TEST(EstringNumbers, ToInt64WithAnEndStopsThere)
{
    const struct {
        const char* text;
        // Number of characters the parser may read; the end pointer lies just behind them. Of the
        // same 20-digit text, 19 characters give INT64_MAX and all 20 no longer fit.
        int n;
        bool fits;
        int64_t value;
    } cases[] = {{"12345", 3, true, 123}, {"12345", 0, true, 0}, {" -7x", 3, true, -7}, {"-", 1, true, 0},
        {"9223372036854775807", 19, true, INT64_MAX}, {"92233720368547758070", 19, true, INT64_MAX},
        {"92233720368547758070", 20, false, 0}, {"9223372036854775808", 19, false, 0}};
    for (const auto& c : cases) {
        int64_t value = 77;
        EXPECT_EQ(ToInt64(c.text, c.text + c.n, &value), c.fits) << c.text;
        EXPECT_EQ(value, c.fits ? c.value : 77) << c.text;
    }
}

TEST(EstringNumbers, FromIntTable)
{
    EXPECT_STREQ(Estring::FromInt(-12).Text(), "-12");
    EXPECT_STREQ(Estring::FromInt(0).Text(), "0");
    // The magnitude 2147483648 does not fit in 32 signed bits, so simply negating the number would
    // overflow.
    EXPECT_STREQ(Estring::FromInt(INT32_MIN).Text(), "-2147483648");
    EXPECT_STREQ(FromInt(2147483647).Text(), "2147483647");
    EXPECT_STREQ(Estring::FromInt64(5000000000LL).Text(), "5000000000");
    EXPECT_STREQ(FromInt64(INT64_MIN).Text(), "-9223372036854775808");
    // Writing a number and reading it back must return the same value, for both signs and for
    // zero.
    for (int32_t n : {-1000000, -1, 0, 1, 65535, 123456789}) {
        EXPECT_EQ(ToInt(Estring::FromInt(n)), n);
    }
}

}  // namespace
