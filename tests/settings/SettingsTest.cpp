// The settings store on a real INI file: every stored control class, the exclusions, the
// value rules, partial files, refused writes, and the click handlers a load runs.
#include "dialogs/TruncatingLabel.h"
#include "settings/SettingsFile.h"
#include "support/TestFiles.h"
#include "toolkit/Application.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"

#include <gtest/gtest.h>

#include <shlobj.h>

using namespace tk;
using testsupport::Exists;

namespace {

// The settings file lives in a subfolder of the per-user local application data folder. SetUp
// creates that folder, and RefusedWriteRaisesUnableToWrite removes it for a while.
std::wstring DataFolder() { return SpecialFolderPath(CSIDL_LOCAL_APPDATA) + L"\\Tamberlock"; }

// A form with one control of every kind the store meets.
class SettingsForm : public TForm {
 public:
  // Each control gets this form as both of its constructor form arguments, and the name the store
  // writes it under. The INI section is the form's own name, Form1, which Read and Write use by
  // default.
  SettingsForm() {
    SetName(L"Form1");
    box = Make<TCheckBox>(L"CheckBox1", this, this, L"Option");
    radio1 = Make<TRadioButton>(L"RadioButton1", this, this, L"One");
    radio2 = Make<TRadioButton>(L"RadioButton2", this, this, L"Two");
    combo = Make<TComboBox>(L"ComboBox1", this, this, csDropDownList);
    // The three items give the combo indices 0 to 2, so the index 2 saved in the round trip
    // selects the last item.
    for (const wchar_t* s : {L"Simple zero-fill (1 pass)", L"RCMP - (3 Passes)", L"Peter Gutmann (35 passes)"}) combo->AddItem(s);
    edit = Make<TEdit>(L"Edit1", this, this);
    password = Make<TEdit>(L"Edit2", this, this);
    // The password character is what marks this edit as one the store never writes and empties on
    // load.
    password->SetPasswordChar(L'*');
    label = Make<TLabel>(L"Label1", this, this);
    dialogLabel = Make<dialogs::TDialogLabel>(L"DialogLabel1", this, this);
    button = Make<TButton>(L"Button1", this, this, L"Go");
    list = Make<TListBox>(L"ListBox1", this, this);
  }
  // Forwards the constructor arguments and then names the control, so each control's INI key is
  // exactly the string passed here.
  template <typename T, typename... A>
  T* Make(const wchar_t* name, A... args) {
    T* c = new T(args...);
    c->SetName(name);
    return c;
  }
  TCheckBox* box;
  TRadioButton *radio1, *radio2;
  TComboBox* combo;
  TEdit *edit, *password;
  TLabel* label;
  dialogs::TDialogLabel* dialogLabel;
  TButton* button;
  TListBox* list;
};

class Settings : public testing::Test {
 protected:
  // Every test starts with no settings file. Clearing the attributes first matters because
  // DeleteFileW fails on a read-only file. The store is bound to the form last, once the file is
  // gone.
  void SetUp() override {
    Application().Initialize();
    ::CreateDirectoryW(DataFolder().c_str(), nullptr);
    ::SetFileAttributesW(store.FileName().c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(store.FileName().c_str());
    store.SetForm(&form);
  }
  void TearDown() override { ::DeleteFileW(store.FileName().c_str()); }
  // Reads straight through the platform profile API, not through the store. The "<missing>"
  // default tells an absent key apart from one written empty, as with Edit2.
  std::wstring Read(const wchar_t* key, const wchar_t* section = L"Form1") {
    wchar_t buf[4096] = {};
    ::GetPrivateProfileStringW(section, key, L"<missing>", buf, 4096, store.FileName().c_str());
    return buf;
  }
  // Writes raw values the store itself would never produce, so the load tests can feed it
  // malformed or out-of-range text.
  void Write(const wchar_t* key, const std::wstring& value) {
    ASSERT_TRUE(::WritePrivateProfileStringW(L"Form1", key, value.c_str(), store.FileName().c_str()));
  }
  SettingsForm form;
  TSettingsFile store;
};

TEST_F(Settings, FileLivesInTheDataFolder) {
  EXPECT_EQ(store.FileName(), DataFolder() + L"\\settings.ini");
  // TLabel is listed here, yet TDialogLabel, which derives from it, is still stored (see the round
  // trip). So the exclusion matches the class name itself, not the class hierarchy.
  EXPECT_EQ(store.Excluded(), L"TLabel, TButton");
  EXPECT_FALSE(SpecialFolderPath(CSIDL_LOCAL_APPDATA).empty());
}

TEST_F(Settings, RoundTripOfEveryStoredClassAndTheExclusions) {
  form.box->SetChecked(true);
  form.radio2->SetChecked(true);
  form.combo->SetItemIndex(2);
  form.edit->SetText(L"C:\\Some path\\x.txt");
  form.password->SetText(L"hunter2");
  form.label->SetCaption(L"not stored");
  form.dialogLabel->SetCaption(L"stored caption");
  form.list->AddItem(L"never stored");
  store.Transfer(stSave);

  EXPECT_EQ(Read(L"CheckBox1"), L"1");
  EXPECT_EQ(Read(L"RadioButton1"), L"0");
  EXPECT_EQ(Read(L"RadioButton2"), L"1");
  EXPECT_EQ(Read(L"ComboBox1"), L"2");
  EXPECT_EQ(Read(L"Edit1"), L"C:\\Some path\\x.txt");
  // An empty string rather than "<missing>": the key is written, but its value is left empty.
  EXPECT_EQ(Read(L"Edit2"), L"") << "a password is never written";
  EXPECT_EQ(Read(L"DialogLabel1"), L"stored caption") << "a class derived from the label under another name";
  EXPECT_EQ(Read(L"Label1"), L"<missing>");
  EXPECT_EQ(Read(L"Button1"), L"<missing>");
  EXPECT_EQ(Read(L"ListBox1"), L"<missing>");

  // Every stored control is moved away from its saved state, so the load below has something to
  // restore.
  form.box->SetChecked(false);
  form.radio1->SetChecked(true);
  form.combo->SetItemIndex(0);
  form.edit->SetText(L"changed");
  form.dialogLabel->SetCaption(L"changed");
  store.Transfer(stLoad);
  EXPECT_TRUE(form.box->Checked());
  // Both radio buttons were saved, so the load restores the checked one and clears the other.
  EXPECT_TRUE(form.radio2->Checked());
  EXPECT_FALSE(form.radio1->Checked());
  EXPECT_EQ(form.combo->ItemIndex(), 2);
  EXPECT_EQ(form.edit->Text(), L"C:\\Some path\\x.txt");
  EXPECT_EQ(form.dialogLabel->Caption(), L"stored caption");
}

TEST_F(Settings, ValueRules) {
  form.password->SetText(L"typed");
  Write(L"Edit2", L"from file");
  // "-1" becomes ItemIndex -1, which means no item is selected.
  Write(L"ComboBox1", L"-1");
  Write(L"CheckBox1", L"0x1");
  Write(L"Edit1", std::wstring(3000, L'v'));
  form.combo->SetItemIndex(1);
  store.Transfer(stLoad);
  EXPECT_EQ(form.password->Text(), L"") << "a password edit is emptied, the file not read";
  EXPECT_EQ(form.combo->ItemIndex(), -1);
  EXPECT_TRUE(form.box->Checked()) << "0x1 is hexadecimal 1";
  EXPECT_EQ(form.edit->Text(), std::wstring(2047, L'v'));

  // A value that does not parse leaves the control as it is. The combo already shows -1 from the
  // first load, so "1.5" only proves that it selects no item.
  Write(L"CheckBox1", L"abc");
  Write(L"ComboBox1", L"1.5");
  store.Transfer(stLoad);
  EXPECT_TRUE(form.box->Checked()) << "not a number: the current state stays";
  EXPECT_EQ(form.combo->ItemIndex(), -1);
}

TEST_F(Settings, MissingOrPartialFileLeavesControlsAsTheyWere) {
  form.box->SetChecked(true);
  form.combo->SetItemIndex(1);
  form.edit->SetText(L"design");
  // With no file, every control keeps its design-time value and no file gets created.
  store.Transfer(stLoad);  // no file at all
  EXPECT_TRUE(form.box->Checked());
  EXPECT_EQ(form.combo->ItemIndex(), 1);
  EXPECT_EQ(form.edit->Text(), L"design");
  EXPECT_FALSE(Exists(store.FileName())) << "loading writes nothing";

  Write(L"ComboBox1", L"0");
  // A file holding one key changes only that control; the controls without keys keep their values.
  store.Transfer(stLoad);  // only one key
  EXPECT_EQ(form.combo->ItemIndex(), 0);
  EXPECT_TRUE(form.box->Checked());
  EXPECT_EQ(form.edit->Text(), L"design");
}

// With the folder removed, the profile write fails and the store raises EIniFileError naming the
// file. The folder is recreated at the end; SetUp would also recreate it for the next test.
TEST_F(Settings, RefusedWriteRaisesUnableToWrite) {
  // The data folder is gone, so the file cannot be written.
  ::DeleteFileW(store.FileName().c_str());
  ASSERT_TRUE(::RemoveDirectoryW(DataFolder().c_str()));
  form.box->SetChecked(true);
  try {
    store.Transfer(stSave);
    ADD_FAILURE() << "no error raised";
  } catch (const EIniFileError& e) {
    const std::string expected = "Unable to write to " + std::string(store.FileName().begin(), store.FileName().end());
    EXPECT_EQ(e.what(), expected);
  }
  EXPECT_FALSE(Exists(store.FileName()));
  ::CreateDirectoryW(DataFolder().c_str(), nullptr);
}

TEST_F(Settings, LoadRunsClickHandlersOnlyForChanges) {
  int boxClicks = 0, radio1Clicks = 0, radio2Clicks = 0, comboChanges = 0;
  form.box->SetChecked(true);
  form.radio2->SetChecked(true);
  // Handlers are attached only after the initial state is set, so the two SetChecked calls above
  // count no clicks.
  form.box->SetOnClick([&](TComponent*) { ++boxClicks; });
  form.radio1->SetOnClick([&](TComponent*) { ++radio1Clicks; });
  form.radio2->SetOnClick([&](TComponent*) { ++radio2Clicks; });
  form.combo->SetOnChange([&](TComponent*) { ++comboChanges; });

  // The file matches the current state, so the load changes nothing and the click handler must not
  // run.
  Write(L"CheckBox1", L"1");
  store.Transfer(stLoad);
  EXPECT_EQ(boxClicks, 0) << "no change, no click";

  // The checkbox, both radios and the combo all change together. Only a control that ends up
  // checked, or a checkbox whose state changed, fires its click. The combo's OnChange does not
  // fire even though its index moves from 0 to 2.
  Write(L"CheckBox1", L"0");
  Write(L"RadioButton1", L"1");
  Write(L"RadioButton2", L"0");
  Write(L"ComboBox1", L"2");
  store.Transfer(stLoad);
  EXPECT_EQ(boxClicks, 1);
  EXPECT_EQ(radio1Clicks, 1);
  EXPECT_EQ(radio2Clicks, 0) << "the one that was cleared runs nothing";
  EXPECT_FALSE(form.radio2->Checked());
  EXPECT_EQ(comboChanges, 0);
  EXPECT_EQ(form.combo->ItemIndex(), 2);
}

// A store never given a form writes nothing on save, not even an empty file.
TEST_F(Settings, UnboundStoreDoesNothing) {
  TSettingsFile unbound;
  unbound.Transfer(stSave);
  EXPECT_FALSE(Exists(unbound.FileName()));
}

}  // namespace
