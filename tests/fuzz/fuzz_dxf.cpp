// libFuzzer target for the DXF reader: any input either opens or fails with
// DxfError; an opened drawing saves back to the same bytes, and an edited one
// reads back.
#include "dxf/Drawing.h"

#include <cstdint>
#include <cstdlib>

using namespace vantora::dxf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::unique_ptr<Drawing> d;
    try {
        d = Drawing::FromBytes(bytes, QStringLiteral("fuzz.dxf"));
    } catch (const DxfError&) {
        return 0;
    }
    if (d->ToBytes() != bytes)
        std::abort();
    for (int i = 0; i < d->EntityCount(); ++i) {
        const EntityInfo e = d->Entity(i);
        for (TagReader t = d->EntityTags(i); t.Next();)
            t.Value();
        for (const QString& app : e.xdataApps)
            d->GetXData(i, app);
        (void)d->FindHandle(e.handle);
    }
    for (const QString& name : d->BlockNames())
        for (int i = 0; i < d->BlockEntityCount(name); ++i)
            for (TagReader t = d->BlockEntityTags(name, i); t.Next();)
                t.Text();
    d->Select({0, 8}, {QStringLiteral("*"), QStringLiteral("~[a-z]*")});
    if (d->EntityCount() == 0)
        return 0;
    try {
        d->SetXData(0, QStringLiteral("FUZZ"), {{1000, QStringLiteral("x\u0141")}, {1070, 7}});
        if (!d->Entity(0).attributes.isEmpty())
            d->SetAttributeText(0, 0, QStringLiteral("y\u03A9"));
    } catch (const DxfError&) {
        return 0;  // e.g. no room for a registered application in this drawing
    }
    const QByteArray edited = d->ToBytes();
    auto again = Drawing::FromBytes(edited, QStringLiteral("edited.dxf"));  // must not throw
    if (again->EntityCount() != d->EntityCount() || again->GetXData(0, QStringLiteral("FUZZ")).size() != 2)
        std::abort();
    return 0;
}
