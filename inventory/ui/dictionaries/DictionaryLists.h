#pragma once

// The in-place lists of the layer dictionaries, the two mappings and the
// description blocks. Each window is described by a small design (data set,
// captions, columns with their widths); what they share lives in
// TFLe_Dictionary.

#include "forms/OrbLe.h"

namespace vantora {

class TDane;

namespace data {
class MemTable;
}

struct DictionaryColumn {
    const char* field;
    int width;  // 0: the default width
    enum Language { Both, PolishOnly, EnglishOnly } language = Both;
    bool colour = false;
};

struct DictionaryDesign {
    const char* formName;
    const char* dataSet;
    const char* polishCaption;
    const char* englishCaption;
    QList<DictionaryColumn> columns;
};

class TFLe_Dictionary : public TFOrbLe {
    Q_OBJECT

public:
    const DictionaryDesign& Design() const { return design_; }

protected:
    TFLe_Dictionary(TDane& dane, const DictionaryDesign& design, ui::Prompter& prompter,
                    QWidget* parent);
    // Columns the subclass changes before the grid is made.
    virtual void AdjustColumn(widgets::GridColumn& column) { Q_UNUSED(column); }
    // Builds the grid; called by each subclass's constructor, after its own members exist.
    void Build();
    void SetUpView(widgets::GridView& view) override;
    void showEvent(QShowEvent* event) override;

    TDane& dane_;

private:
    const DictionaryDesign& design_;
    bool shownOnce_ = false;
};

class TFLe_DsWarGrupa : public TFLe_Dictionary {
    Q_OBJECT

public:
    explicit TFLe_DsWarGrupa(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
    static const DictionaryDesign& design();
};

class TFLe_DsWarTyp : public TFLe_Dictionary {
    Q_OBJECT

public:
    explicit TFLe_DsWarTyp(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
    static const DictionaryDesign& design();
};

class TFLe_DsWarElementySieci : public TFLe_Dictionary {
    Q_OBJECT

public:
    explicit TFLe_DsWarElementySieci(TDane& dane, ui::Prompter& prompter,
                                     QWidget* parent = nullptr);
    static const DictionaryDesign& design();
};

class TFLe_DsWarPolozenie : public TFLe_Dictionary {
    Q_OBJECT

public:
    explicit TFLe_DsWarPolozenie(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
    static const DictionaryDesign& design();
};

class TFLe_DsWarStan : public TFLe_Dictionary {
    Q_OBJECT

public:
    explicit TFLe_DsWarStan(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
    static const DictionaryDesign& design();
};

class TFLe_DsWarElementyRysunku : public TFLe_Dictionary {
    Q_OBJECT

public:
    explicit TFLe_DsWarElementyRysunku(TDane& dane, ui::Prompter& prompter,
                                       QWidget* parent = nullptr);
    static const DictionaryDesign& design();
};

class TFLe_DsWarMapKolor : public TFLe_Dictionary {
    Q_OBJECT

public:
    explicit TFLe_DsWarMapKolor(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
    static const DictionaryDesign& design();
};

class TFLe_DsWarMapLineType : public TFLe_Dictionary {
    Q_OBJECT

public:
    explicit TFLe_DsWarMapLineType(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
    static const DictionaryDesign& design();
};

// The description blocks: the object table a block feeds is picked from the
// table names the block table map knows.
class TFLe_DbBlokOpisowy : public TFLe_Dictionary {
    Q_OBJECT

public:
    TFLe_DbBlokOpisowy(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
    static const DictionaryDesign& design();
    // The rows of the TABELADANYCH drop-down.
    data::MemTable& TableNames() const { return *tableNames_; }

protected:
    void AdjustColumn(widgets::GridColumn& column) override;

private:
    data::MemTable* tableNames_;
};

}  // namespace vantora
