// Update hints: their objects, the two broadcasts, views that come and go
// while a hint is on its way, and the modified mark through hint handlers.
#include "data/srcdoc.h"

#include "data/uiservices.h"
#include "tests/data/blockfile/blockbytes.h"
#include "tests/support/tempdir.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace blockbytes;

namespace {

struct Heard {
    int id;
    ISrcDocView* sender;
};

// A view that writes down what it hears and may act on it.
class View : public ISrcDocView {
public:
    // The view enters itself in the document and leaves it in its destructor, so the document must
    // outlive it. The tests declare the document first for that reason.
    explicit View(CSrcDoc& d, bool preview = false) : doc(d), preview(preview) { doc.AddView(this); }
    ~View() override { doc.RemoveView(this); }
    // The hint is written down before the handler runs, so it is on record whatever the handler
    // does. The returned effect tells the document whether its modified mark may go back to what
    // it was.
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override
    {
        heard.push_back({hint.id, sender});
        last = hint;
        if (onHint)
            return onHint(hint);
        return HintEffect::ReadOnly;
    }
    bool IsPrintPreview() const override { return preview; }
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const Heard& h : heard)
            out.push_back(h.id);
        return out;
    }

    CSrcDoc& doc;
    bool preview;
    std::vector<Heard> heard;
    UpdateHint last;
    std::function<HintEffect(const UpdateHint&)> onHint;
};

}  // namespace

TEST(UpdateHint, CarriesNothingANumberOrAPointer)
{
    const UpdateHint none = 199;
    EXPECT_EQ(none.id, 199);
    EXPECT_FALSE(none.HasObject());
    // The argument is the answer for a hint that holds no number, as here and for the pointer hint
    // below, which gives back 7.
    EXPECT_EQ(none.Number(-1), -1);
    EXPECT_EQ(none.Pointer(), nullptr);

    // A probe number 0 is a number, not a null pointer.
    const UpdateHint probe(214, 0);
    EXPECT_TRUE(probe.HasNumber());
    EXPECT_EQ(probe.Number(-1), 0);
    EXPECT_EQ(probe.Pointer(), nullptr);
    // 2 to the power of 40 does not fit in 32 bits, so a narrower store would lose it.
    EXPECT_EQ(UpdateHint(329, int64_t{1} << 40).Number(), int64_t{1} << 40);

    const std::string text = "probe";
    const UpdateHint pointer(207, &text);
    EXPECT_TRUE(pointer.HasObject());
    EXPECT_FALSE(pointer.HasNumber());
    EXPECT_EQ(pointer.Pointer<std::string>(), &text);
    EXPECT_EQ(pointer.Number(7), 7);
}

// UpdateAllViews leaves out the sender and names it to the others. UpdateViewsFrom does so only
// for an ordinary view whose window is not the given one. For a preview, for the view of the given
// window and for no view, it tells everybody and names no sender.
TEST(SrcDocHints, TheTwoBroadcastsAndTheirSenders)
{
    CSrcDoc doc;
    View a(doc), b(doc), preview(doc, true);
    int window = 0;  // stands for the report view's window

    struct Case {
        const char* what;
        std::function<void()> send;
        std::vector<const View*> told;
        ISrcDocView* senderSeen;
    };
    const std::vector<Case> cases = {
        {"all, no sender", [&] { doc.UpdateAllViews(nullptr, 1); }, {&a, &b, &preview}, nullptr},
        {"all but the sender", [&] { doc.UpdateAllViews(&a, 2); }, {&b, &preview}, &a},
        {"all but the preview sender", [&] { doc.UpdateAllViews(&preview, 3); }, {&a, &b}, &preview},
        {"from a view", [&] { doc.UpdateViewsFrom(&a, &window, 4); }, {&b, &preview}, &a},
        {"from the preview", [&] { doc.UpdateViewsFrom(&preview, &window, 5); }, {&a, &b, &preview}, nullptr},
        {"from the given window", [&] { doc.UpdateViewsFrom(&b, b.Window(), 6); }, {&a, &b, &preview}, nullptr},
        {"from nobody", [&] { doc.UpdateViewsFrom(nullptr, &window, 7); }, {&a, &b, &preview}, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a size of 1 or 0 speaks of this broadcast alone.
        for (View* v : {&a, &b, &preview})
            v->heard.clear();
        c.send();
        for (const View* v : {&a, &b, &preview}) {
            const bool expected = std::find(c.told.begin(), c.told.end(), v) != c.told.end();
            ASSERT_EQ(v->heard.size(), expected ? 1u : 0u) << c.what;
            if (expected) {
                EXPECT_EQ(v->heard[0].sender, c.senderSeen) << c.what;
            }
        }
    }
}

TEST(SrcDocHints, ObjectReachesEveryView)
{
    CSrcDoc doc;
    View a(doc), b(doc);
    doc.UpdateAllViews(nullptr, UpdateHint(215, 3));
    EXPECT_EQ(a.last.Number(), 3);
    EXPECT_EQ(b.last.Number(), 3);
}

TEST(SrcDocHints, ViewsRemovedOnTheWayAreSkipped)
{
    CSrcDoc doc;
    View first(doc);
    auto second = std::make_unique<View>(doc);
    View third(doc);
    // The first view closes the second (its destructor leaves the document)
    // and itself leaves: neither is told anything more, the third still is.
    first.onHint = [&](const UpdateHint&) {
        second.reset();
        // The destructor of first calls RemoveView again at the end of the test, so removing a
        // view that has already left must do no harm.
        doc.RemoveView(&first);
        return HintEffect::ReadOnly;
    };
    doc.UpdateAllViews(nullptr, 2);
    EXPECT_EQ(first.ids(), std::vector<int>{2});
    EXPECT_EQ(third.ids(), std::vector<int>{2});
    EXPECT_FALSE(doc.HasView(&first));

    doc.UpdateAllViews(nullptr, 5);
    EXPECT_EQ(first.ids(), std::vector<int>{2});
    EXPECT_EQ(third.ids(), (std::vector<int>{2, 5}));
}

TEST(SrcDocHints, ViewsAddedOnTheWayHearTheNextHint)
{
    CSrcDoc doc;
    View first(doc);
    std::unique_ptr<View> made;
    first.onHint = [&](const UpdateHint& hint) {
        // The test for made keeps this to one new view, as a further hint 3 would otherwise
        // replace it.
        if (hint.id == 3 && !made)
            made = std::make_unique<View>(doc);  // a mode switch makes new views
        return HintEffect::ReadOnly;
    };
    doc.UpdateAllViews(nullptr, 3);
    ASSERT_TRUE(made);
    // The new view is in the list before the broadcast of hint 3 ends, yet it is not told of it.
    EXPECT_TRUE(made->heard.empty());
    doc.UpdateAllViews(nullptr, 1);
    EXPECT_EQ(made->ids(), std::vector<int>{1});
}

TEST(SrcDocHints, HintsSentFromAHandlerNest)
{
    CSrcDoc doc;
    View first(doc);
    auto gone = std::make_unique<View>(doc);
    View last(doc);
    // On hint 2 the first view closes another view and sends hint 199 itself.
    first.onHint = [&](const UpdateHint& hint) {
        if (hint.id == 2) {
            gone.reset();
            // The inner broadcast runs to its end before the outer one goes on. As its sender,
            // first does not hear 199 itself.
            doc.UpdateAllViews(&first, 199);
        }
        return HintEffect::ReadOnly;
    };
    doc.UpdateAllViews(nullptr, 2);
    EXPECT_EQ(first.ids(), std::vector<int>{2});
    // The last view hears 199 first and 2 afterwards, because hint 2 had not reached it when the
    // inner broadcast began.
    EXPECT_EQ(last.ids(), (std::vector<int>{199, 2}));
}

// Writing a block sets the modified mark at once. After a handler that answers ReadOnly the
// document puts back the mark from before the hint, and after Stored it leaves the mark set.
TEST(SrcDocHints, ReadingHandlersKeepTheModifiedMark)
{
    TempDir dir;
    const std::string p = (dir.path() / "oven.ovn").string();
    writeFile(p, concat({stringBlock(2, 4, "oven")}));
    CSrcDoc doc;
    ASSERT_TRUE(doc.OpenDocumentOfType(p, 1));
    ASSERT_FALSE(doc.IsModified());
    View view(doc);

    struct Case {
        const char* what;
        bool modifiedBefore;
        HintEffect effect;
        bool modifiedAfter;
    };
    const Case cases[] = {
        {"a read that created a block", false, HintEffect::ReadOnly, false},
        {"a stored value", false, HintEffect::Stored, true},
        {"a read of a changed document", true, HintEffect::ReadOnly, true},
    };
    for (const Case& c : cases) {
        doc.SetModifiedFlag(c.modifiedBefore);
        // The handler refers to tag and c of this round, so each round installs its own before
        // sending. The count starts at 40 again, so the later rounds write the same value to an
        // existing block, and that still sets the mark.
        int tag = 40;
        view.onHint = [&](const UpdateHint&) {
            // Either way the handler writes a block: a get with a default
            // creates one, a set operation stores one.
            doc.GetSubDocument()->SetLongValue(tag++, 0, 5, 0);
            // The mark is set while the handler runs, even in the ReadOnly rows. It can only be
            // put back after the handler has returned its effect.
            EXPECT_TRUE(doc.IsModified());
            return c.effect;
        };
        doc.UpdateAllViews(nullptr, 199);
        EXPECT_EQ(doc.IsModified(), c.modifiedAfter) << c.what;
        // Container and document must agree, so putting back the mark has to reach both.
        EXPECT_EQ(doc.GetSubDocument()->IsModified(), c.modifiedAfter) << c.what;
    }
}
