/*
 * Lays out a task dialog as a content area filled with the Base colour (an icon beside a column of
 * title, text and expanded-text labels), a horizontal rule, and a footer row with the details
 * toggle and the common buttons. Setters store their value and then call Rebuild, ApplyTexts or
 * ApplyDefault, so properties can be set in any order: Rebuild recreates the buttons and icon and
 * then reapplies texts and default, ApplyTexts converts the stored strings for the labels, and
 * ApplyDefault marks and focuses the default button. A button click records itself in chosen_ and
 * ends the dialog; run fits the size, shows modally and returns chosen_.
 */
#include "TaskDialog.h"

#include "DialogTexts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vantora::widgets {

namespace {

// The order Windows lays the common buttons out in.
constexpr ui::Button kButtonOrder[] = {ui::BtnOk,    ui::BtnYes,    ui::BtnNo,     ui::BtnAbort,
                                       ui::BtnRetry, ui::BtnIgnore, ui::BtnCancel, ui::BtnClose};

// Turns \r\n and lone \r line ends into \n; the pair is replaced first so it yields one break, not
// two.
QString PlainLines(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Only <a href="..."> and </a> are markup; everything else is shown as written.
QString LinkMarkup(const QString& text) {
    // Group 1 holds the address of an opening tag and is absent for a closing tag, which is how
    // the loop tells them apart; a tag with other attributes does not match and is shown as text.
    static const QRegularExpression tag(QStringLiteral(R"re(<a\s+href\s*=\s*"([^"]*)"\s*>|</a\s*>)re"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype at = 0;
    auto plain = [&](qsizetype from, qsizetype to) {
        // Text between tags is normalised, HTML-escaped and given <br> for each line break, so "a
        // < b" becomes "a &lt; b" and shows literally.
        out += PlainLines(text.mid(from, to - from)).toHtmlEscaped().replace(u'\n', QLatin1String("<br>"));
    };
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        plain(at, m.capturedStart());
        if (m.capturedStart(1) >= 0)
            out += QStringLiteral("<a href=\"%1\">").arg(m.captured(1).toHtmlEscaped());
        else
            out += QLatin1String("</a>");
        at = m.capturedEnd();
    }
    // Whatever follows the last tag, or the whole text when there is none, is added as plain text.
    plain(at, text.size());
    return out;
}

// Decides by the lightness of the palette's Base colour, the fill of the content area; above 128
// on the 0 to 255 scale counts as light.
QColor TitleColor(const QPalette& palette) {
    // Dark blue on a light page, light blue on a dark one.
    return palette.color(QPalette::Base).lightness() > 128 ? QColor(0x1f, 0x3c, 0x88) : QColor(0x8c, 0xb8, 0xf0);
}

}  // namespace

TaskDialog::TaskDialog(QWidget* parent) : QDialog(parent) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    content->setBackgroundRole(QPalette::Base);
    // Only the content area fills its background, so the texts sit on the Base colour while the
    // footer shows the dialog's own.
    content->setAutoFillBackground(true);
    auto* contentRow = new QHBoxLayout(content);
    contentRow->setContentsMargins(12, 12, 18, 14);
    contentRow->setSpacing(12);
    icon_ = new QLabel(content);
    icon_->setObjectName(QStringLiteral("icon"));
    icon_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    contentRow->addWidget(icon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(10);
    // All three labels share a fixed width of 58 average characters, so wrapped text makes the
    // dialog taller rather than wider.
    const int width = fontMetrics().averageCharWidth() * 58;
    auto makeLabel = [&](const char* name) {
        auto* label = new QLabel(content);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        label->setFixedWidth(width);
        label->setForegroundRole(QPalette::Text);
        // Labels do not open links themselves; linkActivated goes to OpenLink, which emits the
        // dialog's signal and then uses the handler or the system.
        label->setOpenExternalLinks(false);
        connect(label, &QLabel::linkActivated, this, &TaskDialog::OpenLink);
        texts->addWidget(label);
        return label;
    };
    title_ = makeLabel("title");
    QFont big = title_->font();
    // The title is 1.3 times the dialog font: 9 pt becomes 11.7 pt.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    title_->setFont(big);
    text_ = makeLabel("text");
    expandedText_ = makeLabel("expandedText");
    texts->addStretch();
    contentRow->addLayout(texts, 1);
    root->addWidget(content);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setForegroundRole(QPalette::Mid);
    root->addWidget(rule);

    auto* footer = new QWidget(this);
    buttonRow_ = new QHBoxLayout(footer);
    buttonRow_->setContentsMargins(10, 8, 10, 8);
    details_ = new QToolButton(footer);
    details_->setObjectName(QStringLiteral("details"));
    details_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    details_->setAutoRaise(true);
    details_->setFocusPolicy(Qt::StrongFocus);
    // The toggle flips the current state; setDetailsExpanded refuses to expand while there is no
    // expanded text.
    connect(details_, &QToolButton::clicked, this, [this] { setDetailsExpanded(!expanded_); });
    buttonRow_->addWidget(details_);
    // The stretch after the toggle pushes the buttons Rebuild adds to the right end of the row.
    buttonRow_->addStretch();
    root->addWidget(footer);

    // Runs once with the member defaults (OK button, Information icon) so the dialog is complete
    // even if setMessage is never called.
    Rebuild();
}

void TaskDialog::setMessage(const ui::Message& message) {
    // An empty caption falls back to the application's display name.
    setCaption(message.caption.isEmpty() ? QGuiApplication::applicationDisplayName() : message.caption);
    titleText_ = message.title;
    textText_ = message.text;
    expandedTextText_ = message.expandedText;
    links_ = message.linksEnabled;
    linkHandler_ = message.onLink;
    type_ = message.type;
    buttonSet_ = message.buttons;
    defaultButton_ = message.defaultButton;
    allowCancel_ = message.allowCancel;
    // One Rebuild applies everything set above instead of one per property.
    Rebuild();
}

void TaskDialog::setCaption(const QString& caption) { setWindowTitle(caption); }

void TaskDialog::setTitle(const QString& title) {
    titleText_ = title;
    ApplyTexts();
}

void TaskDialog::setText(const QString& text) {
    textText_ = text;
    ApplyTexts();
}

void TaskDialog::setExpandedText(const QString& text) {
    expandedTextText_ = text;
    ApplyTexts();
}

void TaskDialog::setButtons(ui::Buttons buttons) {
    buttonSet_ = buttons;
    Rebuild();
}

void TaskDialog::setDefaultButton(ui::Button button) {
    defaultButton_ = button;
    ApplyDefault();
}

void TaskDialog::setIcon(ui::MsgType type) {
    type_ = type;
    Rebuild();
}

void TaskDialog::setLinksEnabled(bool enabled) {
    links_ = enabled;
    ApplyTexts();
}

void TaskDialog::setAllowCancel(bool allow) {
    allowCancel_ = allow;
    Rebuild();
}

void TaskDialog::setLinkHandler(std::function<void(const QString&)> handler) { linkHandler_ = std::move(handler); }

QString TaskDialog::title() const { return titleText_; }
QString TaskDialog::text() const { return textText_; }
QString TaskDialog::expandedText() const { return expandedTextText_; }
QAbstractButton* TaskDialog::detailsButton() const { return details_; }

void TaskDialog::setDetailsExpanded(bool expanded) {
    // Expansion is forced off while there is no expanded text, so expanded_ never reports details
    // that do not exist.
    expanded_ = expanded && !expandedTextText_.isEmpty();
    expandedText_->setVisible(expanded_);
    details_->setArrowType(expanded_ ? Qt::UpArrow : Qt::DownArrow);
    details_->setText(expanded_ ? UiText("Ukryj szczegóły", "Hide details")
                                : UiText("Pokaż szczegóły", "See details"));
    // Before showing, run fits the dialog anyway, so resizing here is needed only while it is
    // visible.
    if (isVisible()) FitToContents();
}

void TaskDialog::FitToContents() {
    // Inner layouts pass a shown or hidden label up only when their posted
    // requests run; without that the dialog would not shrink when the details fold away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // activate then recomputes the top layout from the updated hints that adjustSize reads.
    if (layout()) layout()->activate();
    adjustSize();
}

ui::Button TaskDialog::run() {
    // Reset first so each run starts from BtnNone.
    chosen_ = ui::BtnNone;
    FitToContents();
    exec();
    return chosen_;
}

void TaskDialog::reject() {
    // As on Windows: without Cancel, only a cancellable dialog closes by Esc or the close box.
    if (!allowCancel_ && !(buttonSet_ & ui::BtnCancel)) return;
    // Esc and the close box are recorded as Cancel even when no Cancel button exists.
    chosen_ = ui::BtnCancel;
    QDialog::reject();
}

void TaskDialog::Rebuild() {
    // Old buttons are deleted before new ones are made, so changing the set leaves no stale
    // buttons in the row or the map.
    qDeleteAll(buttons_);
    buttons_.clear();
    for (const ui::Button b : kButtonOrder) {
        if (!(buttonSet_ & b)) continue;
        auto* button = new QPushButton(ButtonText(b), this);
        button->setObjectName(buttonName(b));
        // Auto-default is off so Enter goes only to the one button ApplyDefault marks, not to
        // whichever button has focus.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, b] {
            chosen_ = b;
            // done ends exec with the button's value; run returns chosen_, not the exec result.
            done(int(b));
        });
        buttonRow_->addWidget(button);
        buttons_.insert(b, button);
    }
    // The close box is offered exactly when reject accepts closing: with allowCancel_ or a Cancel
    // button.
    setWindowFlag(Qt::WindowCloseButtonHint, allowCancel_ || (buttonSet_ & ui::BtnCancel));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // SP_CustomBase serves as the no-icon marker; Custom keeps it.
    QStyle::StandardPixmap pixmap = QStyle::SP_CustomBase;
    switch (type_) {
        case ui::MsgType::Warning:
            pixmap = QStyle::SP_MessageBoxWarning;
            break;
        case ui::MsgType::Error:
            pixmap = QStyle::SP_MessageBoxCritical;
            break;
        case ui::MsgType::Information:
            pixmap = QStyle::SP_MessageBoxInformation;
            break;
        case ui::MsgType::Confirmation:
            pixmap = QStyle::SP_MessageBoxQuestion;
            break;
        case ui::MsgType::Custom:
            break;
    }
    if (pixmap == QStyle::SP_CustomBase) {
        icon_->clear();
        icon_->hide();
    } else {
        // Sized by the style's message-box icon metric.
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon_->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(size, size));
        icon_->show();
    }
    ApplyTexts();
    ApplyDefault();
}

// With links on, texts go through LinkMarkup as rich text; otherwise only line ends are normalised
// and the labels show the text as written.
QString TaskDialog::Shown(const QString& text) const { return links_ ? LinkMarkup(text) : PlainLines(text); }

void TaskDialog::ApplyTexts() {
    const Qt::TextFormat format = links_ ? Qt::RichText : Qt::PlainText;
    const Qt::TextInteractionFlags flags =
        links_ ? Qt::TextBrowserInteraction : Qt::TextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette titlePalette = title_->palette();
    // The title colour is recomputed from the dialog's current palette whenever the texts are
    // applied.
    titlePalette.setColor(QPalette::Text, TitleColor(palette()));
    title_->setPalette(titlePalette);
    for (QLabel* label : {title_, text_, expandedText_}) {
        label->setTextFormat(format);
        label->setTextInteractionFlags(flags);
    }
    title_->setText(Shown(titleText_));
    // An empty title or text hides its label so it leaves no gap.
    title_->setVisible(!titleText_.isEmpty());
    text_->setText(Shown(textText_));
    text_->setVisible(!textText_.isEmpty());
    expandedText_->setText(Shown(expandedTextText_));
    details_->setVisible(!expandedTextText_.isEmpty());
    // Reapplying the current state hides the expanded label when folded and collapses the details
    // if the expanded text has become empty.
    setDetailsExpanded(expanded_);
}

void TaskDialog::ApplyDefault() {
    // A temporary Message carries the button set and default so ui::defaultButtonOf resolves the
    // effective default.
    ui::Message m;
    m.buttons = buttonSet_;
    m.defaultButton = defaultButton_;
    const ui::Button def = ui::defaultButtonOf(m);
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it)
        static_cast<QPushButton*>(it.value())->setDefault(it.key() == def);
    // A default outside the current set gives a null lookup, and focus stays where it was.
    if (QAbstractButton* button = buttons_.value(def)) button->setFocus();
}

void TaskDialog::OpenLink(const QString& url) {
    // The signal fires whether or not a handler is set, before the link is handled.
    emit linkActivated(url);
    if (linkHandler_)
        linkHandler_(url);
    else
        QDesktopServices::openUrl(QUrl::fromUserInput(url));  // nothing more when it cannot be opened
}

}  // namespace vantora::widgets
