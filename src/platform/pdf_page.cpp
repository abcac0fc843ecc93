/*
 * Opens a PDF held in memory and draws its first page onto a cairo context through poppler-glib,
 * whose functions are looked up at run time. The first use fills one shared table of function
 * pointers, and opening, drawing and releasing all go through it. An opened page owns its PDF
 * bytes, document and page until it is destroyed.
 */
#include "platform/pdf_page.h"

#include <poppler.h>

#include "platform/shared_library.h"

namespace kvel::platform {

const char* const kPdfRendererLibrary = KVEL_PDF_RENDERER_LIBRARY;

namespace {

// The functions used, from poppler-glib and the GLib libraries it brings.
struct Poppler {
  // decltype only names the type, so calls are checked against the headers without linking to the
  // function.
  decltype(&poppler_document_new_from_bytes) document_new_from_bytes = nullptr;
  decltype(&poppler_document_get_page) document_get_page = nullptr;
  decltype(&poppler_page_get_size) page_get_size = nullptr;
  decltype(&poppler_page_render_for_printing) page_render_for_printing = nullptr;
  decltype(&g_bytes_new_static) bytes_new_static = nullptr;
  decltype(&g_bytes_unref) bytes_unref = nullptr;
  decltype(&g_object_unref) object_unref = nullptr;
  decltype(&g_error_free) error_free = nullptr;
  std::string failure;  // why there are none
};

Poppler load() {
  Poppler p;
  SharedLibrary library(kPdfRendererLibrary);
  // The chain stops at the first name that does not resolve; an empty `failure` therefore means
  // every pointer is set.
  const bool found = library.loaded() &&
                     library.resolve(p.document_new_from_bytes, "poppler_document_new_from_bytes") &&
                     library.resolve(p.document_get_page, "poppler_document_get_page") &&
                     library.resolve(p.page_get_size, "poppler_page_get_size") &&
                     library.resolve(p.page_render_for_printing, "poppler_page_render_for_printing") &&
                     library.resolve(p.bytes_new_static, "g_bytes_new_static") &&
                     library.resolve(p.bytes_unref, "g_bytes_unref") &&
                     library.resolve(p.object_unref, "g_object_unref") &&
                     library.resolve(p.error_free, "g_error_free");
  if (!found) p.failure = "the PDF renderer is not available (" + library.error() + ")";
  return p;
}

// Loaded once, on the first document.
const Poppler& poppler() {
  // A failed load is kept too, so later calls report the same reason without trying again.
  static const Poppler loaded = load();
  return loaded;
}

}  // namespace

std::unique_ptr<PdfPage> PdfPage::open(std::string pdf, std::string& why) {
  const Poppler& p = poppler();
  if (!p.failure.empty()) {
    why = p.failure;
    return nullptr;
  }
  std::unique_ptr<PdfPage> made(new PdfPage);
  made->m_pdf = std::move(pdf);
  // g_bytes_new_static does not copy, so `m_pdf` must stay unchanged while `m_bytes` is in use.
  GBytes* bytes = p.bytes_new_static(made->m_pdf.data(), made->m_pdf.size());
  made->m_bytes = bytes;
  GError* error = nullptr;
  PopplerDocument* document = p.document_new_from_bytes(bytes, nullptr, &error);
  // Each handle is stored at once, so an early return releases it through the destructor.
  made->m_document = document;
  PopplerPage* page = document ? p.document_get_page(document, 0) : nullptr;
  made->m_page = page;
  if (!page) {
    // A document that opens with no first page sets no error, hence the fallback text.
    why = error && error->message ? error->message : "the converted picture has no page";
    if (error) p.error_free(error);
    return nullptr;
  }
  if (error) p.error_free(error);
  p.page_get_size(page, &made->m_width, &made->m_height);
  return made;
}

// The body runs before `m_pdf` is destroyed, so the bytes outlive their users.
PdfPage::~PdfPage() {
  const Poppler& p = poppler();
  if (m_page) p.object_unref(m_page);
  if (m_document) p.object_unref(m_document);
  if (m_bytes) p.bytes_unref(static_cast<GBytes*>(m_bytes));
}

void PdfPage::render(cairo_t* cairo) const {
  poppler().page_render_for_printing(static_cast<PopplerPage*>(m_page), cairo);
}

}  // namespace kvel::platform
