#pragma once

// The hint table (screen tips of the windows' commands) and the field labels
// (the display labels of every data set's fields), over the configuration
// database.

#include <QList>
#include <QString>

#include <functional>

namespace vantora::data {
class DataSet;
class SqlDataSet;
}
namespace vantora::db {
class ConfigQueries;
}

namespace vantora::inventory {

// A command whose hint is registered: its name, caption and hint (empty:
// the caption); after the registration, whether the table held a hint for
// it and, if so, that hint.
struct CommandHint {
    QString component;
    QString caption;
    QString hint;
    bool found = false;
};

class HintsAndLabels {
public:
    // locale: the LOCALE the hints are read and added under; english: which
    // label a field gets. Both asked at each use.
    HintsAndLabels(std::function<int()> locale, std::function<bool()> english);

    void BindRules(db::ConfigQueries& queries);
    void Detach() { queries_ = nullptr; }

    // Exact match of window and command; false when the hints are not open.
    bool HintFor(const QString& form, const QString& component, QString& tip, QString& hint);
    // Match without regard to case; a missing hint is added (and false given).
    // One that another program added since the rows were read is found (and
    // true given) when the database refuses a second row for it.
    bool RegisterHint(const QString& form, const QString& component, QString& tip, QString& hint,
                      QString& command);

    // Opens the hint table for the call: a command without a hint of the
    // form gets one (its hint, or its caption, as tip, command and hint
    // text); one that has a hint gets the stored text. Returns how many
    // hints were added.
    int RegisterCommandHints(const QString& form, QList<CommandHint>& commands);

    // Gives every field of the sets the label the table holds for its name.
    void ApplyDataLabels(const QList<data::DataSet*>& sets);
    // Adds a row for every column of the database's catalogue that has none.
    void SyncFieldLabels();

    // Rules of the data sets.
    void HintsBeforeOpen(data::DataSet& hints);
    void HintsNewRecord(data::DataSet& hints);
    static void LabelsBeforePost(data::DataSet& labels);

private:
    data::SqlDataSet& Hints() const;
    data::SqlDataSet& Labels() const;

    std::function<int()> locale_;
    std::function<bool()> english_;
    db::ConfigQueries* queries_ = nullptr;
};

}  // namespace vantora::inventory
