#pragma once

// The two rules every user of a data set repeats: open what is closed and
// close only what was opened here; an edit posted on success and cancelled
// on any failure.

#include "platform/data/DataSet.h"

#include <QList>
#include <QPointer>

namespace vantora::data {

// Opens the data set when it is closed; closes it at the end of the scope
// only if it was opened here. A pending edit is cancelled before that close.
class OpenedHere {
public:
    explicit OpenedHere(DataSet& set) : set_(set), opened_(!set.Active()) {
        if (opened_) set_.Open();
    }
    ~OpenedHere() {
        if (!opened_ || !set_.Active()) return;
        if (set_.state() == DataSet::State::Edit || set_.state() == DataSet::State::Insert) set_.Cancel();
        set_.Close();
    }
    OpenedHere(const OpenedHere&) = delete;
    OpenedHere& operator=(const OpenedHere&) = delete;
    bool Opened() const { return opened_; }

private:
    DataSet& set_;
    bool opened_;
};

// Opens the data set when it is closed and always closes it at the end of
// the scope, whoever had it open before.
class ClosedAfter {
public:
    explicit ClosedAfter(DataSet& set) : set_(set) { set_.Open(); }
    ~ClosedAfter() { set_.Close(); }
    ClosedAfter(const ClosedAfter&) = delete;
    ClosedAfter& operator=(const ClosedAfter&) = delete;

private:
    DataSet& set_;
};

// Puts the current record into edit (or a new one into insert); Post()
// stores it, and leaving the scope without posting cancels it.
class EditScope {
public:
    enum Mode { EditCurrent, AppendNew };
    explicit EditScope(DataSet& set, Mode mode = EditCurrent) : set_(set) {
        if (mode == AppendNew)
            set_.Append();
        else
            set_.Edit();
    }
    ~EditScope() {
        if (!posted_ && (set_.state() == DataSet::State::Edit || set_.state() == DataSet::State::Insert))
            set_.Cancel();
    }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;
    void Post() {
        set_.Post();
        posted_ = true;
    }

private:
    DataSet& set_;
    bool posted_ = false;
};

// Holds back what the data sets announce while a batch of changes runs
// (emptying, reading, recalculating): their views drop the rows at the start
// and hear one reset at the end, also after an error.
// A set already held by an outer scope stays with that one.
class ResetAfter {
public:
    explicit ResetAfter(const QList<DataSet*>& sets) {
        for (DataSet* set : sets) {
            if (!set || set->signalsBlocked()) continue;
            emit set->rowsAboutToBeReset();
            set->blockSignals(true);
            held_ << set;
        }
    }
    ~ResetAfter() {
        for (const QPointer<DataSet>& set : std::as_const(held_)) {
            if (!set) continue;
            set->blockSignals(false);
            emit set->rowsReset();
        }
    }
    ResetAfter(const ResetAfter&) = delete;
    ResetAfter& operator=(const ResetAfter&) = delete;

private:
    QList<QPointer<DataSet>> held_;
};

}  // namespace vantora::data
