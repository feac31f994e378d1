// Ids, reference counting, Variants, safe arrays, the task allocator and dates.
#include "platform/com/com.h"
#include "platform/com/server.h"
#include "tests/platform/com/testinterfaces.h"

#include <gtest/gtest.h>

#include <cmath>

QRV_COM_MODULE()

using namespace qrv;
using namespace qrv::com;
using namespace qrv::comtest;

namespace {

TEST(ComGuid, ParsesAndFormatsTheRegistryForm)
{
    constexpr Guid g = Guid::parse("{41fbb2dd-0fb1-44ae-9d5d-e0359da0fff8}");
    static_assert(g.data1 == 0x41FBB2DD && g.data2 == 0x0FB1 && g.data3 == 0x44AE);
    EXPECT_EQ(g.data4[0], 0x9D);
    EXPECT_EQ(g.data4[7], 0xF8);
    EXPECT_EQ(g.toString(), "{41FBB2DD-0FB1-44AE-9D5D-E0359DA0FFF8}");
    EXPECT_EQ(Guid::tryParse("41FBB2DD-0FB1-44AE-9D5D-E0359DA0FFF8"), g);
    for (const char* bad : {"", "{41FBB2DD-0FB1-44AE-9D5D-E0359DA0FFF8", "{41FBB2DD-0FB1-44AE-9D5D-E0359DA0FFFG}",
                            "{41FBB2DD+0FB1-44AE-9D5D-E0359DA0FFF8}", "{41FBB2DD-0FB1-44AE-9D5D-E0359DA0FFF8}x"})
        EXPECT_FALSE(Guid::tryParse(bad)) << bad;
    EXPECT_TRUE(Guid{}.isNull());
}

class LocalCounter : public ComObject<ICounter2, INamed> {
public:
    ~LocalCounter() override { ++destroyed; }
    HRESULT Add(int32_t n, int32_t* total) override
    {
        *total = n;
        return S_OK;
    }
    HRESULT Reset() override { return S_OK; }
    HRESULT Name(BStr* name) override
    {
        *name = "local";
        return S_OK;
    }
    static inline int destroyed = 0;
};

TEST(ComObjects, AnswerTheirWholeInterfaceChainWithOneIdentity)
{
    LocalCounter::destroyed = 0;
    const long before = moduleObjectCount().load();
    {
        ComPtr<LocalCounter> obj = makeObject<LocalCounter>();
        EXPECT_EQ(moduleObjectCount().load(), before + 1);
        ComPtr<ICounter> c;
        ComPtr<ICounter2> c2;
        ComPtr<INamed> n;
        ComPtr<IUnknown> u1, u2;
        ASSERT_EQ(obj->QueryInterface(ICounter::iid, c.putVoid()), S_OK);
        ASSERT_EQ(c.as(c2), S_OK);
        ASSERT_EQ(c.as(n), S_OK);
        ASSERT_EQ(c.as(u1), S_OK);
        ASSERT_EQ(n.as(u2), S_OK);
        EXPECT_EQ(u1.get(), u2.get());
        EXPECT_EQ(static_cast<ICounter*>(c2.get()), c.get());
        ComPtr<ICounter> back;
        EXPECT_EQ(n.as(back), S_OK);
        EXPECT_EQ(back.get(), c.get());
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(obj->QueryInterface(Guid::parse("{00000000-0000-0000-0000-000000000001}"), &p), E_NOINTERFACE);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(obj->QueryInterface(ICounter::iid, nullptr), E_POINTER);
        // Reference counts: obj, c, c2, n, u1, u2, back.
        EXPECT_EQ(obj->AddRef(), 8u);
        EXPECT_EQ(obj->Release(), 7u);
        BStr name;
        EXPECT_EQ(n->Name(&name), S_OK);
        EXPECT_EQ(name, "local");
        EXPECT_EQ(LocalCounter::destroyed, 0);
    }
    EXPECT_EQ(LocalCounter::destroyed, 1);
    EXPECT_EQ(moduleObjectCount().load(), before);
}

TEST(ComObjects, ComPtrCopiesMovesAndAdopts)
{
    LocalCounter::destroyed = 0;
    ComPtr<LocalCounter> a = makeObject<LocalCounter>();
    ComPtr<LocalCounter> b = a;
    ComPtr<LocalCounter> c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(c, a);
    LocalCounter* raw = c.detach();
    ComPtr<LocalCounter> d = ComPtr<LocalCounter>::attach(raw);
    a.reset();
    EXPECT_EQ(LocalCounter::destroyed, 0);
    d = nullptr;
    EXPECT_EQ(LocalCounter::destroyed, 1);
}

TEST(ComValues, StringsKeepEmbeddedZeros)
{
    const BStr s("08-05-1968\0\0\0", 13);
    EXPECT_EQ(s.size(), 13u);
    EXPECT_EQ(bstrText(s), "08-05-1968");
    Variant v = Variant::bstr(s);
    Variant copy = v;
    ASSERT_NE(copy.asBstr(), nullptr);
    EXPECT_EQ(*copy.asBstr(), s);
    EXPECT_EQ(bstrText("plain"), "plain");
}

TEST(ComValues, VariantsKeepTheirTypeAndClear)
{
    struct Case {
        Variant v;
        VarType type;
        int32_t asInt;
    } cases[] = {
        {Variant::i2(-5), VT_I2, -5},       {Variant::i4(70000), VT_I4, 70000}, {Variant::r8(-2.75), VT_R8, -2},
        {Variant::date(38046.5), VT_DATE, 38046}, {Variant::boolean(true), VT_BOOL, -1}, {Variant::ui1(200), VT_UI1, 200},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.v.type(), c.type);
        int32_t i = 0;
        ASSERT_TRUE(c.v.toInt32(i));
        EXPECT_EQ(i, c.asInt);
        c.v.clear();
        EXPECT_TRUE(c.v.isEmpty());
        EXPECT_FALSE(c.v.toInt32(i));
    }
    EXPECT_EQ(Variant::r8(1.0).asDate(), nullptr);
    EXPECT_NE(Variant::date(1.0), Variant::r8(1.0));
    int32_t i = 0;
    EXPECT_FALSE(Variant::r8(1e12).toInt32(i));
    EXPECT_FALSE(Variant::bstr("12").toInt32(i));
    double d = 0;
    EXPECT_TRUE(Variant::i2(7).toDouble(d));
    EXPECT_EQ(d, 7.0);
}

TEST(ComValues, SafeArraysHonourBothLowerBounds)
{
    VariantArray a(ArrayBound{4, 1}, ArrayBound{5, 1});
    EXPECT_EQ(a.dimensions(), 2);
    EXPECT_EQ(a.size(), 20u);
    EXPECT_EQ(a.lowerBound(1), 1);
    EXPECT_EQ(a.upperBound(2), 5);
    EXPECT_EQ(a.at(0, 1), nullptr);
    EXPECT_EQ(a.at(5, 1), nullptr);
    EXPECT_EQ(a.at(1, 6), nullptr);
    EXPECT_EQ(a.at(1), nullptr);  // wrong number of indexes
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c)
            *a.at(r, c) = Variant::i4(r * 10 + c);
    EXPECT_EQ(*a.at(4, 5), Variant::i4(45));
    EXPECT_EQ(*a.at(2, 1), Variant::i4(21));
    EXPECT_EQ(a.elements()[1], Variant::i4(21));  // first index runs fastest

    Variant v = Variant::array(a);
    EXPECT_EQ(v.type(), VT_ARRAY | VT_VARIANT);
    Variant copy = v;
    *copy.asArray()->at(1, 1) = Variant::bstr("changed");
    EXPECT_EQ(*v.asArray()->at(1, 1), Variant::i4(11));  // copies are deep
    EXPECT_NE(copy, v);

    SafeArray<int32_t> negative(ArrayBound{3, -1});
    *negative.at(-1) = 7;
    EXPECT_EQ(negative.elements()[0], 7);
    EXPECT_EQ(negative.at(2), nullptr);
    SafeArray<int32_t> empty(ArrayBound{0, 1});
    EXPECT_EQ(empty.at(1), nullptr);
    EXPECT_EQ(empty.upperBound(1), 0);
    EXPECT_THROW((SafeArray<int32_t>(ArrayBound{0x10000, 0}, ArrayBound{0x10000, 0})), std::length_error);
}

TEST(ComTaskAllocator, ArraysAreZeroedAndOverflowIsRefused)
{
    TaskPtr<int32_t> p(taskAllocArray<int32_t>(5));
    ASSERT_TRUE(p);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p.get()[i], 0);
    EXPECT_EQ(taskAllocArray<double>(SIZE_MAX / 4), nullptr);
    void* z = taskAlloc(0);
    EXPECT_NE(z, nullptr);
    taskFree(z);
    taskFree(nullptr);

    struct Record {
        double t = 0;
        BStr text;
    };
    Record* r = taskNewArray<Record>(3);
    ASSERT_NE(r, nullptr);
    r[2].text = std::string(100, 'x');  // owns heap memory of its own
    taskDeleteArray(r, 3);
}

TEST(ComDates, MomentsAreCheckedAndSplit)
{
    DATE d = -1;
    ASSERT_TRUE(makeDate(1968, 5, 8, 13, 7, 0, d));
    EXPECT_NEAR(d, 24966 + (13 * 60 + 7) / 1440.0, 1e-9);
    CivilTime t;
    ASSERT_TRUE(splitDate(d, t));
    EXPECT_EQ(t, (CivilTime{1968, 5, 8, 13, 7, 0, 0}));
    struct Bad {
        int y, mo, d, h, mi, s;
    } const bad[] = {{2005, 2, 29, 0, 0, 0}, {2000, 13, 1, 0, 0, 0}, {2000, 0, 1, 0, 0, 0}, {99, 1, 1, 0, 0, 0},
                     {10000, 1, 1, 0, 0, 0}, {2000, 1, 1, 24, 0, 0}, {2000, 1, 1, 0, 60, 0}, {2000, 1, 1, 0, 0, 60},
                     {2000, 4, 31, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}};
    for (const auto& b : bad) {
        DATE out = 5.0;
        EXPECT_FALSE(makeDate(b.y, b.mo, b.d, b.h, b.mi, b.s, out)) << b.y << "-" << b.mo << "-" << b.d;
        EXPECT_EQ(out, 5.0);
    }
    EXPECT_TRUE(makeDate(2000, 2, 29, 23, 59, 59, d));
    ASSERT_TRUE(splitDate(d + 0.6 / 86400, t));  // rounds on to the next day
    EXPECT_EQ(t, (CivilTime{2000, 3, 1, 0, 0, 0, 0}));
    EXPECT_FALSE(splitDate(std::nan(""), t));
    EXPECT_FALSE(splitDate(3e6, t));
    // Before 1899-12-30 the time of day runs the other way: half a second
    // before midnight still rounds on to the next day.
    ASSERT_TRUE(makeDate(1850, 12, 31, 23, 59, 59, d));
    ASSERT_TRUE(splitDate(d - 0.6 / 86400, t));
    EXPECT_EQ(t, (CivilTime{1851, 1, 1, 0, 0, 0, 0}));
    // The whole of the first day of year 100 is a moment.
    ASSERT_TRUE(makeDate(100, 1, 1, 0, 51, 0, d));
    ASSERT_TRUE(splitDate(d, t));
    EXPECT_EQ(t, (CivilTime{100, 1, 1, 0, 51, 0, 0}));
    EXPECT_GT(nowLocal(), 40000.0);
}

}  // namespace
