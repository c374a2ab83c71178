/*
 * Keeps the hint table Q_DsHints and the label table Q_DsFieldsLabels of a db::ConfigQueries in
 * step with the program's windows and data sets. BindRules has to run first: it stores the queries
 * and hooks the hint rules onto that data set. Until then, or after Detach, every method that goes
 * through Hints() or Labels() throws data::DataError. Hints are read and added under whatever
 * LOCALE the locale callback gives at that moment. Labels are read into a map once per call and
 * matched to fields by upper-cased name.
 */
#include "HintsAndLabels.h"

#include "db/ConfigQueries.h"
#include "framework/OrbGUID.h"
#include "inventory/FieldNames.h"
#include "platform/data/ColumnCatalogue.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSetScope.h"
#include "platform/data/SqlDataSet.h"

#include <QHash>
#include <QSet>

namespace vantora::inventory {

using data::DataSet;

HintsAndLabels::HintsAndLabels(std::function<int()> locale, std::function<bool()> english)
    : locale_(std::move(locale)), english_(std::move(english)) {}

void HintsAndLabels::BindRules(db::ConfigQueries& queries) {
    queries_ = &queries;
    auto& hints = queries.Get(QStringLiteral("Q_DsHints"));
    // These lambdas hold this, so the object has to outlive every open of the hint data set and
    // every new record appended to it.
    hints.BeforeOpen = [this](DataSet& ds) { HintsBeforeOpen(ds); };
    hints.OnNewRecord = [this](DataSet& ds) { HintsNewRecord(ds); };
    // LabelsBeforePost is static, so it is bound without a captured object.
    queries.Get(QStringLiteral("Q_DsFieldsLabels")).BeforePost = LabelsBeforePost;
}

data::SqlDataSet& HintsAndLabels::Hints() const {
    if (!queries_) throw data::DataError(QStringLiteral("No database for Q_DsHints"));
    return queries_->Get(QStringLiteral("Q_DsHints"));
}

data::SqlDataSet& HintsAndLabels::Labels() const {
    if (!queries_) throw data::DataError(QStringLiteral("No database for Q_DsFieldsLabels"));
    return queries_->Get(QStringLiteral("Q_DsFieldsLabels"));
}

void HintsAndLabels::HintsBeforeOpen(DataSet&) {
    // The parameter is set again at each open, so a changed locale takes effect the next time the
    // table opens.
    Hints().SetParam(F::LOCALE, locale_());
}

void HintsAndLabels::HintsNewRecord(DataSet& hints) {
    // A new row gets its key and locale here. RegisterHint's append therefore fills only FORM,
    // COMPONENT, TIP, COMMAND and HINT.
    hints.FieldByName(F::ID)->setValue(NewGuid());
    hints.FieldByName(F::LOCALE)->setValue(locale_());
}

void HintsAndLabels::LabelsBeforePost(DataSet& labels) {
    labels.FieldByName(F::ISTRANSLATE)->setValue(true);
}

bool HintsAndLabels::HintFor(const QString& form, const QString& component, QString& tip, QString& hint) {
    tip.clear();
    hint.clear();
    DataSet& hints = Hints();
    // On a closed table the result is false with tip and hint already cleared; the table is not
    // opened here.
    if (!hints.Active()) return false;
    // Unlike RegisterHint, this Locate passes no third argument: the exact match.
    if (!hints.Locate(QStringLiteral("FORM;COMPONENT"), {form, component})) return false;
    tip = hints.FieldByName(F::TIP)->asString();
    hint = hints.FieldByName(F::HINT)->asString();
    return true;
}

int HintsAndLabels::RegisterCommandHints(const QString& form, QList<CommandHint>& commands) {
    data::OpenedHere open(Hints());
    int added = 0;
    for (CommandHint& c : commands) {
        // With an empty hint and caption "Save", tip, hint and command all start as "Save", so an
        // appended row stores "Save" in TIP, COMMAND and HINT.
        if (c.hint.isEmpty()) c.hint = c.caption;
        QString tip = c.hint, hint = c.hint, command = c.hint;
        c.found = RegisterHint(form, c.component, tip, hint, command);
        // Only the stored hint is copied back; the tip and command read from the row are dropped.
        if (c.found)
            c.hint = hint;
        else
            ++added;
    }
    // Every false from RegisterHint counts as added. That includes a closed table and an append
    // that failed twice, although no row was written in those cases.
    return added;
}

bool HintsAndLabels::RegisterHint(const QString& form, const QString& component, QString& tip, QString& hint,
                                  QString& command) {
    DataSet& hints = Hints();
    if (!hints.Active()) return false;
    // tip, command and hint are overwritten only when a row is located, so on a miss they still
    // hold the caller's texts for the append.
    const auto found = [&] {
        if (!hints.Locate(QStringLiteral("FORM;COMPONENT"), {form, component}, true)) return false;
        tip = hints.FieldByName(F::TIP)->asString();
        command = hints.FieldByName(F::COMMAND)->asString();
        hint = hints.FieldByName(F::HINT)->asString();
        return true;
    };
    if (found()) return true;
    try {
        data::EditScope add(hints, data::EditScope::AppendNew);
        hints.FieldByName(F::FORM)->setValue(form);
        hints.FieldByName(F::COMPONENT)->setValue(component);
        hints.FieldByName(F::TIP)->setValue(tip);
        hints.FieldByName(F::COMMAND)->setValue(command);
        hints.FieldByName(F::HINT)->setValue(hint);
        add.Post();
        // False means the hint was just added rather than found.
        return false;
    } catch (const std::exception&) {
        // Refused: most likely another program registered the same hint since
        // the rows were read (the unique key keeps a second row out). Read
        // them again and take that one; otherwise the insert is dropped
        // quietly and the next registration tries again.
    }
    // The retry after Refresh looks for the other program's row. If it fails too, or Refresh
    // throws, the result is false.
    try {
        hints.Refresh();
        return found();
    } catch (const std::exception&) {
        return false;
    }
}

void HintsAndLabels::ApplyDataLabels(const QList<DataSet*>& sets) {
    data::SqlDataSet& labels = Labels();
    // Closed again afterwards, whoever had it open.
    data::ClosedAfter read(labels);
    // Only the first row of each upper-cased name is kept, so rows "Gmina" and "GMINA" give the
    // label of whichever comes first.
    QHash<QString, QPair<QString, QString>> byField;  // upper-cased name -> LABEL, LABELEN
    const int field = labels.FieldIndex(F::FIELD);
    const int label = labels.FieldIndex(F::LABEL);
    const int labelEn = labels.FieldIndex(F::LABELEN);
    for (int row = 0; row < labels.RecordCount(); ++row) {
        const QString name = labels.RowValue(row, field).toString().toUpper();
        if (!byField.contains(name))
            byField.insert(name, {labels.RowValue(row, label).toString(), labels.RowValue(row, labelEn).toString()});
    }
    // english_ is asked once per call, so every set gets labels in the same language.
    const bool english = english_();
    for (DataSet* set : sets) {
        for (int i = 0; i < set->FieldCount(); ++i) {
            data::Field* f = set->Fields(i);
            const auto it = byField.constFind(f->name().toUpper());
            // A field without a row keeps the label it had.
            if (it != byField.constEnd()) f->setDisplayLabel(english ? it->second : it->first);
        }
    }
}

void HintsAndLabels::SyncFieldLabels() {
    data::SqlDataSet& labels = Labels();
    data::ClosedAfter read(labels);
    QSet<QString> known;
    const int field = labels.FieldIndex(F::FIELD);
    // Names are upper-cased, so a catalogue column that differs only in case counts as known.
    for (int row = 0; row < labels.RecordCount(); ++row) known.insert(labels.RowValue(row, field).toString().toUpper());
    const QList<data::CatalogueColumn> columns = data::ColumnCatalogue(labels.ConnectionName());
    for (const data::CatalogueColumn& c : columns) {
        // The engine's own system columns carry a "$".
        if (c.column.contains(QLatin1Char('$')) || known.contains(c.column.toUpper())) continue;
        // Each row is posted on its own, and LabelsBeforePost marks it ISTRANSLATE. An exception
        // leaves the loop with the earlier rows already posted.
        data::EditScope add(labels, data::EditScope::AppendNew);
        labels.FieldByName(F::FIELD)->setValue(c.column);
        labels.FieldByName(F::LABEL)->setValue(c.column);
        labels.FieldByName(F::LABELEN)->setValue(c.column);
        add.Post();
        // Adding the name here means that a column the catalogue lists more than once, for example
        // in several tables, gets only one row.
        known.insert(c.column.toUpper());
    }
}

}  // namespace vantora::inventory
