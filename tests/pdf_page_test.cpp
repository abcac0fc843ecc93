// The libraries loaded on first use: cairo's table complete, the PDF renderer's page size from
// a converted picture, and the reasons given when a library, a function or a document is
// missing.
#include "platform/pdf_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/cairo_library.h"
#include "platform/eps_converter.h"
#include "platform/shared_library.h"

namespace kvel::platform {
namespace {

TEST(SharedLibrary, AMissingLibraryOrFunctionIsReportedByName) {
  SharedLibrary missing("libkvel-no-such-library.so.1");
  EXPECT_FALSE(missing.loaded());
  EXPECT_NE(missing.error().find("libkvel-no-such-library.so.1"), std::string::npos) << missing.error();
  void (*function)() = nullptr;
  EXPECT_FALSE(missing.resolve(function, "anything"));

  SharedLibrary renderer(kPdfRendererLibrary);
  ASSERT_TRUE(renderer.loaded()) << renderer.error();
  EXPECT_FALSE(renderer.resolve(function, "kvel_no_such_function"));
  EXPECT_EQ(function, nullptr);
  EXPECT_NE(renderer.error().find("kvel_no_such_function"), std::string::npos) << renderer.error();
  EXPECT_TRUE(renderer.resolve(function, "poppler_get_version"));
  // Functions of the libraries it depends on are found through it.
  EXPECT_TRUE(renderer.resolve(function, "g_object_unref"));
}

TEST(CairoLibrary, EveryFunctionOfTheTableIsFoundAndWorks) {
  std::string why;
  const CairoLibrary* cairo = load_cairo(why);
  ASSERT_NE(cairo, nullptr) << why;
  EXPECT_EQ(cairo, load_cairo(why));
  int missing = 0;
#define KVEL_COUNT_MISSING(name) missing += cairo->name == nullptr;
  KVEL_CAIRO_FUNCTIONS(KVEL_COUNT_MISSING)
#undef KVEL_COUNT_MISSING
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(cairo->format_stride_for_width(CAIRO_FORMAT_RGB24, 10), 40);
  EXPECT_STREQ(cairo->status_to_string(CAIRO_STATUS_NO_MEMORY), "out of memory");
}

TEST(PdfPage, AConvertedPictureHasItsBoxAsItsPageAndOtherBytesGiveAReason) {
  std::string why;
  std::optional<std::string> pdf = convert_eps_to_pdf(
      "%!PS-Adobe-3.0 EPSF-3.0\nnewpath 10 20 moveto 110 70 lineto stroke\n", 10, 20, 110, 70, why);
  ASSERT_TRUE(pdf) << why;
  std::unique_ptr<PdfPage> page = PdfPage::open(*pdf, why);
  ASSERT_TRUE(page) << why;
  EXPECT_NEAR(page->width(), 100, 1);
  EXPECT_NEAR(page->height(), 50, 1);

  for (const std::string& bytes : {std::string(), std::string("not a PDF at all"), pdf->substr(0, 40)}) {
    why.clear();
    EXPECT_FALSE(PdfPage::open(bytes, why)) << bytes;
    EXPECT_FALSE(why.empty()) << bytes;
  }
}

}  // namespace
}  // namespace kvel::platform
