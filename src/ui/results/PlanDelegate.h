#pragma once

#include "results/PlanTable.h"

#include <QPointer>
#include <QSpinBox>
#include <QStyledItemDelegate>

namespace limentor {

// The number editor of the plan: an empty field opens empty, the digits the
// user types are the value, and clearing the text leaves the field empty.
// The text is selected when the editor takes the focus, so typing replaces it.
class OptionalSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit OptionalSpinBox(QWidget* parent = nullptr);
    bool isEmpty() const { return m_empty; }
    void setEmpty();
    void setNumber(int value);
    // Where a step from an empty field lands.
    void setStartValue(int value) { m_start = value; }
    // The values a typed number may take: others stay in the editor as typed
    // and are refused when the edit ends. Steps stay inside this range.
    void setAcceptedRange(int first, int last);
    bool hasAcceptedRange() const { return m_acceptedFirst <= m_acceptedLast; }
    bool accepts(int value) const { return value >= m_acceptedFirst && value <= m_acceptedLast; }
    // Whether the text differs from the one the editor opened with.
    bool isChanged() const;
    void markUnchanged();

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void showValue();

    bool m_empty = false;
    int m_start = 0;
    int m_acceptedFirst = 1;
    int m_acceptedLast = 0; // none set
    QString m_openedText;
};

// The editors and the look of the plan grid (DBTable_rez): text editors cut
// at the field's length, the hours and year spin editors, the check-combo
// editors of the two form columns; cell texts wrap over at most three lines
// and end with an ellipsis beyond that, and a cut text shows whole as a hint.
class PlanDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int MaxLines = 3;

    explicit PlanDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Puts the text of an editor still open into the model and closes it.
    void commitOpenEditor();

    // The years the plan's year column takes from the keyboard (those of the
    // interview on show). A stored year outside them still shows and stays
    // until the user types another one.
    void setPlanYears(PlanTable::YearRange years) { m_years = years; }
    PlanTable::YearRange planYears() const { return m_years; }
    static QString yearRefusedText(const QString& typed, PlanTable::YearRange years);

    // The lines a cell shows for a text at a width; elided is set when the
    // text needs more than MaxLines lines (the last one then ends with "…").
    static QStringList cellLines(const QString& text, const QFont& font, int width, bool* elided = nullptr);

signals:
    // An editor was opened on a cell: the start of an edit.
    void editingStarted(const QModelIndex& index);

private:
    mutable QPointer<QWidget> m_openEditor;
    PlanTable::YearRange m_years{PlanTable::YearMin, PlanTable::YearMax};
    static QRect textRect(const QStyleOptionViewItem& option);
};

} // namespace limentor
