// The built module's resources as Windows finds them: the options dialog's
// template (a plain DIALOG in Japanese, every text, id, place and style), the
// command icon, and the version.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "limesifter_version.h"
#include "resources/resource_ids.h"
#include "tests/win32/module_under_test.h"

namespace limesifter::posix {
// The native module's icon pixels, made by the build from the drawing.
extern const std::uint8_t kCommandIcon32Rgba[];
}  // namespace limesifter::posix

namespace limesifter::testing {
namespace {

using posix::kCommandIcon32Rgba;

// Works out to 0x0411, the same language number that the version test expects in the translation
// table.
constexpr WORD kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

// UTF-16 from a resource to code page 932, the code page of the literals
// here; characters that have no form there come out as '?'.
std::string ToCp932(const std::u16string& text) {
  // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered without
  // calling it.
  if (text.empty()) return std::string();
  // wchar_t has 16 bits on Windows, so the UTF-16 units can be passed on as they are.
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  int size = ::WideCharToMultiByte(932, 0, wide, static_cast<int>(text.size()),
                                   nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(932, 0, wide, static_cast<int>(text.size()), &out[0],
                        size, nullptr, nullptr);
  return out;
}

// Reads a dialog template's words in order.
class TemplateReader {
 public:
  // Keeps only a pointer to the bytes, so the caller's buffer must outlive the reader.
  TemplateReader(const void* data, std::size_t size)
      : base_(static_cast<const std::uint8_t*>(data)), size_(size) {}
  std::uint16_t Word() {
    // Past the end a read gives 0, does not move on and sets a flag that stays set. A test can
    // therefore read a whole template and ask overrun() once at the end.
    if (at_ + 2 > size_) {
      overrun_ = true;
      return 0;
    }
    // Low byte first: the bytes C0 00 give 0x00C0.
    std::uint16_t value = static_cast<std::uint16_t>(base_[at_] |
                                                     base_[at_ + 1] << 8);
    at_ += 2;
    return value;
  }
  std::uint32_t Dword() {
    // The low word is read in a statement of its own because C++ does not fix which operand of "|"
    // is evaluated first. The words 0x00C0 and 0x80C8 give 0x80C800C0.
    std::uint32_t low = Word();
    return low | static_cast<std::uint32_t>(Word()) << 16;
  }
  std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
  std::u16string String() {
    std::u16string text;
    // The terminating zero is consumed too, so the reader stands at the next field. The zero that
    // Word() gives past the end also stops the loop.
    for (std::uint16_t c = Word(); c != 0 && !overrun_; c = Word()) {
      text += static_cast<char16_t>(c);
    }
    return text;
  }
  // A name or ordinal: 0 (none), 0xFFFF and a number, or a string.
  struct NameOrOrdinal {
    bool is_ordinal = false;
    std::uint16_t ordinal = 0;
    std::u16string name;
  };
  NameOrOrdinal Item() {
    NameOrOrdinal item;
    std::uint16_t first = Word();
    if (first == 0xFFFF) {
      item.is_ordinal = true;
      item.ordinal = Word();
    } else if (first != 0) {
      // The word just tested is already the name's first character, and String() reads the rest.
      // For "OK" the "O" comes from here and the "K" from there.
      item.name = static_cast<char16_t>(first);
      item.name += String();
    }
    return item;
  }
  // Rounds up to a multiple of 4, counted from the template's start and not from the memory
  // address: 50 becomes 52, and 52 stays.
  void AlignToDword() { at_ = (at_ + 3) & ~std::size_t{3}; }
  // May move past the end without setting the flag, which is why overrun() compares the position
  // as well.
  void Skip(std::size_t bytes) { at_ += bytes; }
  bool overrun() const { return overrun_ || at_ > size_; }

 private:
  const std::uint8_t* base_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool overrun_ = false;
};

struct ControlTemplate {
  std::uint16_t class_ordinal;  // 0x80 button, 0x82 static
  std::uint16_t id;
  std::int16_t x, y, cx, cy;
  std::uint32_t style;
  std::string text;  // code page 932
};

// Lets EXPECT_EQ compare whole vectors of controls; a field added to the struct has to be added
// here too, or differences in it go unseen.
bool operator==(const ControlTemplate& a, const ControlTemplate& b) {
  return a.class_ordinal == b.class_ordinal && a.id == b.id && a.x == b.x &&
         a.y == b.y && a.cx == b.cx && a.cy == b.cy && a.style == b.style &&
         a.text == b.text;
}

// GoogleTest prints controls that differ through this operator. The text appears only as its byte
// count, so two controls that differ in equally long texts print alike.
std::ostream& operator<<(std::ostream& out, const ControlTemplate& c) {
  char style[16];
  std::snprintf(style, sizeof style, "0x%08X", static_cast<unsigned>(c.style));
  return out << "{class 0x" << std::hex << c.class_ordinal << std::dec
             << ", id " << c.id << ", " << c.x << "," << c.y << " " << c.cx
             << "x" << c.cy << ", style " << style << ", " << c.text.size()
             << " text bytes}";
}

constexpr std::uint16_t kButton = 0x0080;
constexpr std::uint16_t kStatic = 0x0082;
// This is -1 as a 16-bit word, the id of controls that the program never looks up.
constexpr std::uint16_t kNoId = 0xFFFF;

// The order is that of the template, since the vectors are compared element by element. The notice
// test also takes its control from here by index 3, so an entry added before that one shifts it.
const ControlTemplate kControls[] = {
    {kButton, IDOK, 130, 94, 50, 14, 0x50010001, "OK"},
    {kButton, IDC_OMIT_MARKERS, 43, 55, 89, 10, 0x50010003,
     "目印の付箋は抜出さない"},
    {kStatic, kNoId, 7, 7, 158, 10, 0x50020000,
     "ライム色の付箋の付いたページを抜出します。"},
    {kStatic, kNoId, 7, 79, 167, 8, 0x50020000,
     "Copyright (C) 2026 LimeSifter developers"},
    {kStatic, kNoId, 7, 19, 158, 22, 0x50020000,
     "標準プラグインの「検索してマーク」と組み合わせて使うと便利でしょう。"},
    {kButton, kNoId, 7, 43, 173, 31, 0x50000007, "プラグイン オプション"},
};

class ModuleResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(module.get(), nullptr) << ModulePath(); }

  // The resource's bytes, or an empty vector.
  std::vector<std::uint8_t> Resource(LPCSTR type, WORD id, WORD language) {
    HRSRC found = ::FindResourceExA(module.get(), type, MAKEINTRESOURCEA(id),
                                    language);
    // A missing resource gives an empty vector; the callers check the size before they index or
    // parse the bytes.
    if (found == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(module.get(), found);
    const auto* data = static_cast<const std::uint8_t*>(::LockResource(loaded));
    if (data == nullptr) return {};
    // LockResource points into the loaded module, so the bytes are copied to stay valid by
    // themselves. There is nothing to unlock or free.
    return std::vector<std::uint8_t>(data,
                                      data + ::SizeofResource(module.get(), found));
  }

  LoadedModule module;
};

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language,
                              LONG_PTR param) {
  // The last parameter carries the caller's vector through the Windows callback, and returning
  // TRUE asks for the next language.
  reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
  return TRUE;
}

TEST_F(ModuleResourcesTest, TheOptionsDialogIsJapaneseOnly) {
  std::vector<WORD> languages;
  ::EnumResourceLanguagesA(module.get(), RT_DIALOG,
                           MAKEINTRESOURCEA(IDD_OPTIONS), CollectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
  // Comparing the whole list catches a missing dialog and an additional language alike.
  EXPECT_EQ(languages, std::vector<WORD>{kJapanese});
}

TEST_F(ModuleResourcesTest, TheOptionsDialogTemplateIsAsDesigned) {
  // The fields have no names in the bytes, so they must be read in exactly this order. One read
  // too many or too few would shift everything after it.
  std::vector<std::uint8_t> bytes = Resource(RT_DIALOG, IDD_OPTIONS, kJapanese);
  ASSERT_FALSE(bytes.empty());
  TemplateReader in(bytes.data(), bytes.size());

  const std::uint32_t style = in.Dword();
  // An extended template begins with the words 1 and 0xFFFF, which read together give this number.
  // Its fields are laid out differently, so reading on would make no sense.
  ASSERT_NE(style, 0xFFFF0001u) << "an extended template";
  EXPECT_EQ(style, 0x80C800C0u);  // popup, caption, system menu, modal frame,
                                  // font
  EXPECT_EQ(in.Dword(), 0u) << "extended style";
  const std::uint16_t count = in.Word();
  // The declarators of one declaration are initialised from left to right, so x is read before y.
  const std::int16_t x = in.Short(), y = in.Short();
  const std::int16_t cx = in.Short(), cy = in.Short();
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(cx, 187);
  EXPECT_EQ(cy, 115);
  TemplateReader::NameOrOrdinal menu = in.Item();
  EXPECT_TRUE(!menu.is_ordinal && menu.name.empty()) << "a menu";
  TemplateReader::NameOrOrdinal window_class = in.Item();
  EXPECT_TRUE(!window_class.is_ordinal && window_class.name.empty())
      << "a window class";
  EXPECT_EQ(ToCp932(in.String()), "LimeSifter ver. 1.2.1");
  // The point size and the font name are in the template only when this style bit is set. Without
  // it the next two reads would eat into the first control.
  ASSERT_NE(style & DS_SETFONT, 0u);
  EXPECT_EQ(in.Word(), 9) << "point size";
  EXPECT_EQ(ToCp932(in.String()), "ＭＳ Ｐゴシック");

  std::vector<ControlTemplate> controls;
  // The count comes from the bytes themselves, so the overrun test ends the loop early when it
  // promises more controls than there are.
  for (std::uint16_t i = 0; i < count && !in.overrun(); ++i) {
    // Each control starts on a 4-byte boundary, while the texts before it may end between two.
    in.AlignToDword();
    ControlTemplate control{};
    control.style = in.Dword();
    EXPECT_EQ(in.Dword(), 0u) << "extended style of control " << i;
    control.x = in.Short();
    control.y = in.Short();
    control.cx = in.Short();
    control.cy = in.Short();
    control.id = in.Word();
    // The predefined classes are stored as 0xFFFF and a number, so a control with a class name
    // would leave the ordinal 0 and also fail the comparison below.
    TemplateReader::NameOrOrdinal kind = in.Item();
    EXPECT_TRUE(kind.is_ordinal) << "control " << i << " names its class";
    control.class_ordinal = kind.ordinal;
    TemplateReader::NameOrOrdinal title = in.Item();
    EXPECT_FALSE(title.is_ordinal);
    control.text = ToCp932(title.name);
    // The word gives the number of bytes to pass over; for a control without creation data it is 0
    // and nothing is skipped.
    in.Skip(in.Word());  // creation data
    controls.push_back(control);
  }
  // Comes before the comparison, so a truncated template is reported as such and not as a list of
  // odd controls.
  ASSERT_FALSE(in.overrun());
  EXPECT_EQ(controls, std::vector<ControlTemplate>(std::begin(kControls),
                                                   std::end(kControls)));
}

// FALSE leaves each message to the dialog's default handling; the test needs the window only for
// its font and units.
INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The notice's line is as wide as its control at most, in the dialog's own
// font (the system's stand-in for it where that font is missing).
TEST_F(ModuleResourcesTest, TheNoticeFitsItsControlOnOneLine) {
  std::vector<std::uint8_t> bytes = Resource(RT_DIALOG, IDD_OPTIONS, kJapanese);
  ASSERT_FALSE(bytes.empty());
  // The dialog is modeless, so the call returns at once and the test goes on without a message
  // loop.
  HWND dialog = ::CreateDialogIndirectParamA(
      module.get(), reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr,
      IgnoreMessages, 0);
  ASSERT_NE(dialog, nullptr);
  const ControlTemplate& notice = kControls[3];
  // Dialog units depend on the dialog's font, so MapDialogRect turns them into pixels for this
  // very window. The left edge is 0, which makes box.right the control's width.
  RECT box = {0, 0, notice.cx, notice.cy};
  ASSERT_TRUE(::MapDialogRect(dialog, &box));
  HDC dc = ::GetDC(dialog);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(dialog, WM_GETFONT, 0, 0));
  // A device context measures with the font selected into it, not with the window's own. The
  // former font is selected again before the context is released.
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE extent{};
  ::GetTextExtentPoint32A(dc, notice.text.c_str(),
                          static_cast<int>(notice.text.size()), &extent);
  ::SelectObject(dc, old);
  ::ReleaseDC(dialog, dc);
  ::DestroyWindow(dialog);
  // If the measuring failed the width would still be 0 and pass the upper limit, so it must be
  // above 0 first.
  EXPECT_GT(extent.cx, 0);
  EXPECT_LE(extent.cx, box.right) << "the notice needs " << extent.cx
                                  << " pixels, the control has " << box.right;
}

TEST_F(ModuleResourcesTest, TheCommandIconIsOne32By32ImageOf16Colours) {
  std::vector<std::uint8_t> group =
      Resource(RT_GROUP_ICON, IDI_COMMAND, kJapanese);
  ASSERT_EQ(group.size(), 6u + 14u);  // the header and one entry
  // Reads two bytes, low one first. The size asserted above covers the highest use, word(18),
  // which takes bytes 18 and 19.
  auto word = [&](std::size_t at) {
    return static_cast<unsigned>(group[at] | group[at + 1] << 8);
  };
  EXPECT_EQ(word(0), 0u);
  EXPECT_EQ(word(2), 1u);  // icons
  EXPECT_EQ(word(4), 1u);  // one image
  EXPECT_EQ(group[6], 32);  // width
  EXPECT_EQ(group[7], 32);  // height
  EXPECT_EQ(group[8], 16);  // colours
  EXPECT_EQ(word(10), 1u);  // planes
  EXPECT_EQ(word(12), 4u);  // bits per pixel
  // The size is stored as two words, low one first. 744 is a 40-byte header, 16 palette entries of
  // 4 bytes (64), 32 rows of 16 bytes of colour (512) and 32 rows of 4 bytes of mask (128).
  const unsigned image_bytes = word(14) | word(16) << 16;
  EXPECT_EQ(image_bytes, 744u);
  // The group holds no pixels, only the id under which the image is stored as a resource of its
  // own.
  const WORD image_id = static_cast<WORD>(word(18));

  std::vector<std::uint8_t> image = Resource(RT_ICON, image_id, kJapanese);
  ASSERT_EQ(image.size(), image_bytes);
  BITMAPINFOHEADER header;
  // The length was asserted just before, so the whole header is there; copying it avoids relying
  // on how the vector's bytes are aligned.
  std::memcpy(&header, image.data(), sizeof header);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 32);
  EXPECT_EQ(header.biHeight, 64);  // the colour and the transparency masks
  EXPECT_EQ(header.biBitCount, 4);
}

// The icon Windows draws from the resource is, pixel for pixel, the one the
// native module hands out: both come from one drawing.
TEST_F(ModuleResourcesTest, TheCommandIconIsTheNativeBuildsPixels) {
  // Loaded without LR_SHARED, so the icon belongs to the test and is destroyed below, together
  // with the two bitmaps that GetIconInfo creates.
  HICON icon = static_cast<HICON>(::LoadImageA(
      module.get(), MAKEINTRESOURCEA(IDI_COMMAND), IMAGE_ICON, 32, 32, 0));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(icon, &info));
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = 32;
  format.bmiHeader.biHeight = -32;  // rows from the top
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  // Both bitmaps are asked for in the same 32-bit format, even the one-bit mask. Rows then have no
  // padding, and pixel i starts at byte i * 4 in both.
  std::vector<std::uint8_t> colour(32 * 32 * 4), mask(32 * 32 * 4);
  HDC dc = ::GetDC(nullptr);
  const int colour_rows = ::GetDIBits(dc, info.hbmColor, 0, 32, colour.data(),
                                      &format, DIB_RGB_COLORS);
  const int mask_rows = ::GetDIBits(dc, info.hbmMask, 0, 32, mask.data(),
                                    &format, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, dc);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  ::DestroyIcon(icon);
  // Checked only after everything has been released, because a failing ASSERT leaves the function
  // at once.
  ASSERT_EQ(colour_rows, 32);
  ASSERT_EQ(mask_rows, 32);

  int differing = 0;
  for (int i = 0; i < 32 * 32; ++i) {
    const std::uint8_t* native = &kCommandIcon32Rgba[i * 4];
    const std::uint8_t* drawn = &colour[i * 4];  // blue, green, red, 0
    // A set mask bit means transparent and comes out as white, so looking at one byte of the pixel
    // is enough.
    const bool transparent = mask[i * 4] != 0;
    // Where the pixel is transparent only the native alpha counts, whatever its colour. Elsewhere
    // alpha must be full and the colours equal, with red and blue at swapped places: drawn[2] is
    // compared with native[0].
    const bool same = transparent ? native[3] == 0
                                  : native[3] == 255 && drawn[2] == native[0] &&
                                        drawn[1] == native[1] &&
                                        drawn[0] == native[2];
    // Each differing pixel is counted, but only the first five are named. Index 70 would be named
    // (6, 2).
    if (!same && ++differing <= 5) {
      ADD_FAILURE() << "pixel (" << i % 32 << ", " << i / 32 << ")";
    }
  }
  EXPECT_EQ(differing, 0);
}

// The version is project()'s, as the build's version header spells it.
TEST(ModuleVersionTest, IsTheProjectVersionInAJapaneseBlock) {
  // The macro expands to a list of numbers separated by commas, of which the first four are used
  // here.
  const unsigned version[] = {LIMESIFTER_VERSION_BINARY};
  // Two 16-bit parts share each number: 1, 2, 1, 0 would give 0x00010002 and 0x00010000.
  const DWORD version_ms = version[0] << 16 | version[1];
  const DWORD version_ls = version[2] << 16 | version[3];
  const std::string path = ModulePath();
  DWORD ignored = 0;
  // Reads the version from the file by its path, so this test works without the fixture and
  // without loading the module.
  DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_GT(size, 0u) << path;
  std::vector<char> info(size);
  ASSERT_TRUE(::GetFileVersionInfoA(path.c_str(), 0, size, info.data()));

  // VerQueryValueA hands out pointers into the info buffer, so that must stay alive and unchanged,
  // and nothing is freed.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueA(info.data(), "\\",
                               reinterpret_cast<void**>(&fixed), &length));
  // The length is checked before the first field is read through the pointer.
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, version_ms);
  EXPECT_EQ(fixed->dwFileVersionLS, version_ls);
  EXPECT_EQ(fixed->dwProductVersionMS, version_ms);
  EXPECT_EQ(fixed->dwProductVersionLS, version_ls);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  WORD* translation = nullptr;
  ASSERT_TRUE(::VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
  // Four bytes are exactly one pair of language and code page, so a second translation would fail
  // here.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0411);
  EXPECT_EQ(translation[1], 0x04B0);

  // The texts say the same version as the numbers.
  for (const char* name : {"FileVersion", "ProductVersion"}) {
    char* text = nullptr;
    // The block's name is that pair in hexadecimal: 0x0411 and 0x04B0 make "041104B0". If the
    // language changes, this path has to change with it.
    const std::string key = std::string("\\StringFileInfo\\041104B0\\") + name;
    ASSERT_TRUE(::VerQueryValueA(info.data(), key.c_str(),
                                 reinterpret_cast<void**>(&text), &length))
        << name;
    EXPECT_STREQ(text, LIMESIFTER_VERSION_TEXT) << name;
  }
}

}  // namespace
}  // namespace limesifter::testing
