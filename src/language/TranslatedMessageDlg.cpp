/*
 * Builds a message box from a set of button flags, lets the user or an installed answerer press
 * one, and turns the pressed button into a result number. The rows of ButtonOrder drive the whole
 * path: each button created is kept beside its row, and captions, default button, Esc button and
 * result are all found through those pairs. The answerer is process-wide state, looked up anew for
 * each box.
 */
#include "language/TranslatedMessageDlg.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

namespace voxmira {

namespace {

MessageDlgAnswerer& answerer()
{
    static MessageDlgAnswerer instance;
    return instance;
}

struct ButtonKind {
    MsgDlgBtn kind;
    int result;
    QMessageBox::StandardButton standard;  // NoButton: Qt has none, a plain button stands in
};

// Captions are matched by position, so changing the order of these rows would put callers'
// captions on the wrong buttons.
constexpr ButtonKind ButtonOrder[] = {
    {MsgDlgBtn::Yes, ModalResult::Yes, QMessageBox::Yes},
    {MsgDlgBtn::No, ModalResult::No, QMessageBox::No},
    {MsgDlgBtn::OK, ModalResult::Ok, QMessageBox::Ok},
    {MsgDlgBtn::Cancel, ModalResult::Cancel, QMessageBox::Cancel},
    {MsgDlgBtn::Abort, ModalResult::Abort, QMessageBox::Abort},
    {MsgDlgBtn::Retry, ModalResult::Retry, QMessageBox::Retry},
    {MsgDlgBtn::Ignore, ModalResult::Ignore, QMessageBox::Ignore},
    {MsgDlgBtn::All, ModalResult::All, QMessageBox::NoButton},
    {MsgDlgBtn::NoToAll, ModalResult::NoToAll, QMessageBox::NoToAll},
    {MsgDlgBtn::YesToAll, ModalResult::YesToAll, QMessageBox::YesToAll},
    {MsgDlgBtn::Help, ModalResult::Help, QMessageBox::Help},
    {MsgDlgBtn::Close, ModalResult::Close, QMessageBox::Close},
};

QMessageBox::Icon iconOf(MsgDlgType kind)
{
    switch (kind) {
    case MsgDlgType::Warning: return QMessageBox::Warning;
    case MsgDlgType::Error: return QMessageBox::Critical;
    case MsgDlgType::Information: return QMessageBox::Information;
    case MsgDlgType::Confirmation: return QMessageBox::Question;
    case MsgDlgType::Custom: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void setMessageDlgAnswerer(MessageDlgAnswerer a)
{
    answerer() = std::move(a);
}

int TranslatedMessageDlg(const QString& message, MsgDlgType kind, MsgDlgButtons buttons,
                         const QStringList& buttonCaptions, const QString& caption, QWidget* parent)
{
    QMessageBox box(parent);
    box.setIcon(iconOf(kind));
    box.setText(message);
    // With plain text a message containing "<" or "&lt;" appears literally; Qt's automatic
    // detection could otherwise take it for rich text.
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(caption);

    std::vector<std::pair<QAbstractButton*, const ButtonKind*>> created;
    for (const ButtonKind& b : ButtonOrder) {
        if (!buttons.testFlag(b.kind))
            continue;
        QAbstractButton* button = b.standard != QMessageBox::NoButton
                                      ? static_cast<QAbstractButton*>(box.addButton(b.standard))
                                      : box.addButton(QStringLiteral("&All"), QMessageBox::AcceptRole);
        created.emplace_back(button, &b);
    }
    // Positions count created buttons, not table rows: with OK and Cancel set, caption 0 goes to
    // OK and caption 1 to Cancel.
    for (std::size_t i = 0; i < created.size() && i < std::size_t(buttonCaptions.size()); ++i)
        created[i].first->setText(buttonCaptions[qsizetype(i)]);

    auto find = [&](MsgDlgBtn kind) -> QAbstractButton* {
        for (const auto& [button, b] : created) {
            if (b->kind == kind)
                return button;
        }
        return nullptr;
    };
    QAbstractButton* defaultButton = find(MsgDlgBtn::OK) ? find(MsgDlgBtn::OK) : find(MsgDlgBtn::Yes);
    // The cast gives null for a null button, so a box with neither OK nor Yes gets no default
    // button here.
    if (auto* push = qobject_cast<QPushButton*>(defaultButton))
        box.setDefaultButton(push);
    // A box with only Yes and No therefore answers 7 to Esc, the same as pressing No.
    QAbstractButton* escapeButton = find(MsgDlgBtn::Cancel);
    if (!escapeButton)
        escapeButton = find(MsgDlgBtn::No);
    if (!escapeButton)
        escapeButton = find(MsgDlgBtn::OK);
    // Without any of them Esc and the close box give no button, and so Cancel.
    box.setEscapeButton(escapeButton);

    if (answerer()) {
        // click() records the button as the box's clicked one, just as a user's press does, so the
        // result is read the same way after both branches.
        if (QAbstractButton* pressed = answerer()(box))
            pressed->click();
    } else {
        box.exec();
    }
    const QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, b] : created) {
        if (button == clicked)
            return b->result;
    }
    // Reached when no created button was pressed, for example after the answerer returned nullptr.
    return ModalResult::Cancel;
}

} // namespace voxmira
