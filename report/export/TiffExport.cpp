/*
 * Encodes the prepared pages as TIFF through libtiff, with the file built in a memory buffer
 * through client callbacks so that OutputFiles only receives finished bytes. Export renders each
 * page, creates a TiffWriter when none is open, and adds the page as a TIFF directory. With
 * multiPage and more than one page, every page goes through one writer that is finished after the
 * loop. Otherwise each page's writer is finished right away and stored under PageFileName. Finish
 * closes the libtiff handle, so a writer yields one file.
 */
#include "report/export/TiffExport.h"

#include "report/export/ExportFiles.h"

#include <tiffio.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vantora::report {

namespace {

// A TIFF written into memory, so the files reach the disk only when whole.
struct MemoryFile {
    QByteArray data;
    qint64 pos = 0;
};

tsize_t ReadProc(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    // Reads are clamped to the bytes left, and a position past the end reads 0 bytes. Example: 100
    // bytes, pos 90, size 20 gives n = 10.
    const qint64 n = std::max<qint64>(0, std::min<qint64>(size, file->data.size() - file->pos));
    if (n > 0) std::memcpy(buffer, file->data.constData() + file->pos, size_t(n));
    file->pos += n;
    return tsize_t(n);
}

tsize_t WriteProc(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    const qint64 end = file->pos + size;
    // Writing past the end grows the buffer with zeros, so a seek beyond the end followed by a
    // write leaves a zero-filled gap.
    if (end > file->data.size()) file->data.resize(end, '\0');
    std::memcpy(file->data.data() + file->pos, buffer, size_t(size));
    file->pos = end;
    return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    qint64 base = 0;
    if (whence == SEEK_CUR) base = file->pos;
    else if (whence == SEEK_END) base = file->data.size();
    const qint64 pos = base + qint64(offset);
    // A negative target is refused with -1 and the position is left unchanged.
    if (pos < 0) return toff_t(-1);
    file->pos = pos;
    return toff_t(pos);
}

// Closing keeps the bytes in MemoryFile, so Finish can still take them afterwards.
int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    return toff_t(static_cast<MemoryFile*>(handle)->data.size());
}

// Returning 0 gives libtiff no mapping, so all reads go through ReadProc.
int MapProc(thandle_t, tdata_t*, toff_t*) {
    return 0;
}

void UnmapProc(thandle_t, tdata_t, toff_t) {}

// Writes pages into one TIFF in memory.
class TiffWriter {
public:
    TiffWriter() {
        // The name is only a label: all I/O runs through the callbacks, with &file_ as the handle,
        // so file_ must outlive tiff_.
        tiff_ = TIFFClientOpen("report.tiff", "w", &file_, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                               UnmapProc);
    }
    ~TiffWriter() {
        if (tiff_) TIFFClose(tiff_);
    }
    bool Open() const { return tiff_ != nullptr; }

    // number and count fill PAGENUMBER; Export passes 0 and 1 for a file holding one page.
    bool AddPage(const QImage& page, int resolution, bool monochrome, int number, int count) {
        const int width = page.width(), height = page.height();
        TIFFSetField(tiff_, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff_, TIFFTAG_PAGENUMBER, uint16_t(number), uint16_t(count));
        TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, float(resolution));
        TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, float(resolution));
        TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff_, TIFFTAG_SOFTWARE, "Vantora");
        std::vector<uint8_t> line;
        if (monochrome) {
            // One bit per pixel, min-is-white so that a set bit is black, Group 4 fax compression,
            // and the whole page as a single strip.
            TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
            TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
            const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
            // Row bytes round up: a width of 10 pixels needs 2 bytes.
            line.resize(size_t((width + 7) / 8));
            for (int y = 0; y < height; ++y) {
                std::fill(line.begin(), line.end(), 0);
                const uchar* pixels = gray.constScanLine(y);
                for (int x = 0; x < width; ++x)
                    if (pixels[x] < 128) line[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));  // 1 is black
                if (TIFFWriteScanline(tiff_, line.data(), uint32_t(y), 0) < 0) return false;
            }
        } else {
            TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
            TIFFSetField(tiff_, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
            TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff_, 0));
            // Only width * 3 bytes are copied from each scan line, so any line padding in the
            // QImage is skipped.
            const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
            line.resize(size_t(width) * 3);
            for (int y = 0; y < height; ++y) {
                std::memcpy(line.data(), rgb.constScanLine(y), line.size());
                if (TIFFWriteScanline(tiff_, line.data(), uint32_t(y), 0) < 0) return false;
            }
        }
        // Writing the directory ends this page, and the next AddPage starts a new one.
        return TIFFWriteDirectory(tiff_) == 1;
    }

    // Closes the TIFF and gives its bytes.
    bool Finish(QByteArray* bytes) {
        TIFFClose(tiff_);  // flushes through WriteProc
        tiff_ = nullptr;
        *bytes = std::move(file_.data);
        // An empty buffer means nothing was encoded and counts as failure.
        return !bytes->isEmpty();
    }

private:
    MemoryFile file_;
    TIFF* tiff_ = nullptr;
};

}  // namespace

bool TiffExport::Export(const PreparedReport& report, const QString& path) {
    if (!CheckInput(report)) return false;
    const int count = int(report.pages.size());
    OutputFiles files;
    std::unique_ptr<TiffWriter> writer;
    for (int i = 0; i < count; ++i) {
        const QImage image = RenderPage(report.pages[size_t(i)]);
        if (image.isNull()) return false;
        // A writer is made for the first page, and again after each reset in the file-per-page
        // mode.
        if (!writer) {
            writer = std::make_unique<TiffWriter>();
            if (!writer->Open()) return Fail(QStringLiteral("Cannot start the TIFF image"));
        }
        // With a single page this is false, so one plain file is written even when multiPage is
        // on.
        const bool together = multiPage && count > 1;
        if (!writer->AddPage(image, resolution, monochrome, together ? i : 0, together ? count : 1))
            return Fail(QStringLiteral("Cannot encode page %1").arg(i + 1));
        if (!together) {
            QByteArray bytes;
            if (!writer->Finish(&bytes)) return Fail(QStringLiteral("Cannot encode page %1").arg(i + 1));
            files.Add(PageFileName(path, i, count), bytes);
            writer.reset();
        }
    }
    // A writer is only left here in multi-page mode.
    if (writer) {
        QByteArray bytes;
        if (!writer->Finish(&bytes)) return Fail(QStringLiteral("Cannot finish the TIFF image"));
        files.Add(path, bytes);
    }
    QString error;
    // The files reach the disk only here; nothing is written if an earlier page failed.
    if (!files.Commit(&error)) return Fail(error);
    return true;
}

}  // namespace vantora::report
