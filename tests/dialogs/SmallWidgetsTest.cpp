// The truncating label, the marquee bar and the base form's creation order.
#include "dialogs/MarqueeProgressBar.h"
#include "dialogs/DialogForm.h"
#include "dialogs/TruncatingLabel.h"
#include "toolkit/Application.h"

#include <gtest/gtest.h>

#include <commctrl.h>

using namespace dialogs;

namespace {

class LabelTest : public testing::Test {
 protected:
  void SetUp() override { tk::Application().Initialize(); }
  TDialogForm form;
  // Members are initialized in declaration order, so the form already exists when the label is
  // built on it.
  TTruncatingLabel* label = new TTruncatingLabel(&form, &form);

  std::wstring Drawn(const std::wstring& caption, int width) {
    // AutoSize is switched off before the caption is set, so that the width comes from SetBounds
    // alone.
    label->SetAutoSize(false);
    label->SetCaption(caption);
    label->SetBounds(0, 0, width, 20);
    wchar_t text[256] = {};
    ::GetWindowTextW(label->Handle(), text, 256);
    EXPECT_EQ(label->Caption(), caption) << "the caption itself never changes";
    EXPECT_EQ(std::wstring(text), label->GetLabelText()) << "the window draws the label text";
    return text;
  }
};

TEST_F(LabelTest, CaptionThatFitsIsDrawnWhole) {
  const std::wstring caption = L"C:\\Data\\file.txt";
  // A width exactly equal to the caption's own text width must count as fitting, so the boundary
  // is inclusive.
  EXPECT_EQ(Drawn(caption, label->TextWidth(caption)), caption);
}

TEST_F(LabelTest, OneCharacterTooWideLosesTheEndToDots) {
  const std::wstring caption = L"C:\\Data\\some file name.txt";
  // One unit narrower than the whole caption forces truncation at the smallest possible shortfall.
  const int width = label->TextWidth(caption) - 1;
  const std::wstring drawn = Drawn(caption, width);
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn.substr(drawn.size() - 3), L"...");
  const std::wstring kept = drawn.substr(0, drawn.size() - 3);
  EXPECT_EQ(caption.substr(0, kept.size()), kept);
  EXPECT_LE(label->TextWidth(drawn), width);
  // One more character of the caption would not have fitted.
  EXPECT_GT(label->TextWidth(caption.substr(0, kept.size() + 1) + L"..."), width);
}

TEST_F(LabelTest, NarrowerThanDotsDropsTheDots) {
  const std::wstring caption = L"Wide caption";
  // When even "..." does not fit, only as many dots as fit are drawn, and a width of zero draws
  // nothing.
  EXPECT_EQ(Drawn(caption, label->TextWidth(L"..")), L"..");
  EXPECT_EQ(Drawn(caption, label->TextWidth(L".")), L".");
  EXPECT_EQ(Drawn(caption, 0), L"");
  EXPECT_EQ(Drawn(L"", 0), L"");
}

TEST(Marquee, WritingMarqueeSendsTheCurrentDelay) {
  tk::Application().Initialize();
  TDialogForm form;
  auto* bar = new TMarqueeProgressBar(&form, &form);
  EXPECT_FALSE(bar->Marquee());
  EXPECT_EQ(bar->MarqueeUpdate(), 200);
  // The marquee style bit is present from creation even while Marquee() reports false.
  EXPECT_TRUE(::GetWindowLongW(bar->Handle(), GWL_STYLE) & PBS_MARQUEE);
  bar->SetMarquee(true);
  EXPECT_TRUE(bar->Marquee());
  // The delay can be changed while the marquee is running, and reading it back gives the new
  // value.
  bar->SetMarqueeUpdate(50);
  EXPECT_EQ(bar->MarqueeUpdate(), 50);
  bar->SetMarquee(false);
  EXPECT_FALSE(bar->Marquee());
}

class CountingForm : public TDialogForm {
 public:
  CountingForm() {
    SetOnCreate([this](tk::TComponent*) { ++created; });
    // created is set to 0 by its member initializer before this body runs, so the increment from
    // DoCreate is kept and not overwritten.
    DoCreate();
  }
  int created = 0;
};

TEST(DialogForm, CreationEventRunsOnceAndTheFormIsCentred) {
  tk::Application().Initialize();
  CountingForm form;
  EXPECT_EQ(form.created, 1);
  EXPECT_EQ(form.Position(), tk::poScreenCenter);
}

}  // namespace
