#pragma once

// Pages of the widget gallery. Each page file registers itself with
// VANTORA_GALLERY_PAGE; the gallery shows one page or all of them as tabs.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace vantora::data {
class MemTable;
}

namespace vantora::gallery {

struct GalleryContext {
    bool english = false;  // --lang en
    int rows = 100000;     // --rows N: size of the sample table
    // A sample table of `rows` rows and 15 columns of every field type
    // (text, fixed code, decimal, float, integer, large integer, boolean,
    // GUID, memo), keyed by ID; made on first use and shared.
    vantora::data::MemTable& SampleTable();
    // A small lookup table (KOD, NAZWA, NAZWAEN) whose KOD the sample's
    // GRUPA column holds.
    vantora::data::MemTable& LookupTable();

private:
    std::shared_ptr<vantora::data::MemTable> sample_, lookup_;
};

using PageFactory = std::function<QWidget*(GalleryContext&)>;

struct PageRegistration {
    PageRegistration(const char* name, PageFactory factory);
};

QStringList PageNames();
PageFactory PageByName(const QString& name);

}  // namespace vantora::gallery

#define VANTORA_GALLERY_CONCAT2(a, b) a##b
#define VANTORA_GALLERY_CONCAT(a, b) VANTORA_GALLERY_CONCAT2(a, b)
// VANTORA_GALLERY_PAGE("ribbon", [](GalleryContext& c) -> QWidget* { ... });
#define VANTORA_GALLERY_PAGE(name, factory)                                          \
    static const ::vantora::gallery::PageRegistration VANTORA_GALLERY_CONCAT(        \
        galleryPage_, __LINE__)(name, factory)
