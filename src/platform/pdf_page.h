// The first page of a PDF document, drawn onto a cairo context by poppler-glib. The library
// (with its three dozen dependencies) is loaded on the first document, so that runs which
// draw no PDF picture do not load it at start-up.
#pragma once

#include <memory>
#include <string>

typedef struct _cairo cairo_t;

namespace kvel::platform {

// The soname loaded, as the build found it.
extern const char* const kPdfRendererLibrary;

class PdfPage {
 public:
  // The first page of the document `pdf` (kept here: poppler reads it in place). None, with
  // `why` set, when the renderer cannot be loaded or the document has no page.
  static std::unique_ptr<PdfPage> open(std::string pdf, std::string& why);

  PdfPage(const PdfPage&) = delete;
  PdfPage& operator=(const PdfPage&) = delete;
  ~PdfPage();

  // The page's size in points.
  double width() const { return m_width; }
  double height() const { return m_height; }

  // Draws the page as for printing, its top left corner at the context's origin, one unit a
  // point.
  void render(cairo_t* cairo) const;

 private:
  PdfPage() = default;
  std::string m_pdf;
  void* m_bytes = nullptr;
  void* m_document = nullptr;
  void* m_page = nullptr;
  double m_width = 0;
  double m_height = 0;
};

}  // namespace kvel::platform
