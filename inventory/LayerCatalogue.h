#pragma once

// The layer catalogue as the inventory sees it: the dictionaries that name a
// layer's position, state and type, the commune register, and the rules of
// the catalogue's data sets (layer names made from codes, defaults of new
// rows).

#include "platform/data/MemTable.h"

#include <QHash>
#include <QVariant>

#include <array>
#include <functional>

namespace vantora::db {
class ConfigQueries;
}

namespace vantora::inventory {

class LayerCatalogue {
public:
    // english: the language the names are given in, asked at each use.
    explicit LayerCatalogue(std::function<bool()> english);
    LayerCatalogue(const LayerCatalogue&) = delete;
    LayerCatalogue& operator=(const LayerCatalogue&) = delete;

    data::MemTable& Positions() { return positions_; }  // VT_WarPolozenie
    data::MemTable& States() { return states_; }        // VT_WarStan
    data::MemTable& Types() { return types_; }          // VT_WarTyp
    data::MemTable& Register() { return register_; }    // VT_DBTERYTT
    const data::MemTable& Register() const { return register_; }
    QList<data::DataSet*> Tables() { return {&register_, &positions_, &states_, &types_}; }

    // Binds the rules of the catalogue's data sets.
    void BindRules(db::ConfigQueries& queries);
    // Fills the dictionaries and the register from the database: a row with
    // a known key updates it, any other is appended.
    void LoadLookups(db::ConfigQueries& queries);
    void CloseLookups();

    // The names the layer's letters stand for; "?" for a letter not in the
    // dictionary or a name too short.
    QString TypeName(const QString& layer) const;
    QString PositionName(const QString& layer) const;
    QString StateName(const QString& layer) const;
    struct Names {
        QString position, state, type;
    };
    // The three names of a layer, remembered per layer and language.
    const Names& NamesOf(const QString& layer) const;
    // Sets WARPOLOZENIE, WARSTAN and WARTYP of the current record from its WARSTWA.
    void FillLayerNames(data::DataSet& row) const;
    // The commune's full name of a register id; empty when it is not there.
    QString CommuneName(const QString& communeId) const;

    // The layer name the codes and suffix make.
    static QString LayerName(const QString& group, const QString& type, const QString& networkElement,
                             const QString& position, const QString& state, const QString& drawingElement,
                             const QVariant& suffix);

    // Rules of the catalogue's data sets.
    void LayerNewRecord(data::DataSet& layer);
    void LayerBeforePost(data::DataSet& layer);
    // Sets WARSTWA of the layer being edited from its codes and suffix, as
    // saving will: the editor shows the name as soon as a code changes.
    void UpdateLayerName(data::DataSet& layer);
    void RememberLayerCodes(const data::DataSet& layers);
    static void NewGuidRecord(data::DataSet& row);
    static void RegisterCalcFields(data::DataSet& register_);
    // The same for a register row being built (a draft of VT_DBTERYTT).
    static void RegisterFullName(data::RowAccess& row);

private:
    QString LookupName(const data::MemTable& lookup, const QString& layer, int position) const;

    std::function<bool()> english_;
    data::MemTable positions_, states_, types_, register_;
    // Names of the layers seen, in the language they were made for; dropped
    // when a dictionary changes.
    mutable QHash<QString, Names> names_;
    mutable bool namesEnglish_ = false;
    // The codes of the layer saved or chosen last.
    std::array<QVariant, 6> rememberedCodes_;
};

}  // namespace vantora::inventory
