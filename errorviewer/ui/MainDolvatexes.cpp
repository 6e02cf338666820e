/*
 * Builds the error viewer's window and runs it from two pieces of state, the folder in m_folder
 * and the current row of the list. A change in the tree sets the folder and refills the list; a
 * chosen row gives a path, through chosenFile, from which showing, printing and deleting start.
 * The file is read again on each use. FormCreate follows construction, since the constructor
 * leaves m_folder empty and the list unfilled.
 */
#include "errorviewer/ui/MainDolvatexes.h"

#include "core/PimbrelError.h"
#include "core/ui/TFrmErrorPrint.h"
#include "errorviewer/ErrorFileList.h"
#include "errorviewer/ui/TDirTree.h"
#include "widgets/MessageBox.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace errorviewer {

TFrmMain::TFrmMain(QWidget *parent) : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("Visor de Errores"));
    resize(688, 441);

    auto *topPanel = new QFrame(this);
    topPanel->setFrameShape(QFrame::StyledPanel);
    DirectoryLbl = new QLabel(topPanel);
    DirectoryLbl->setObjectName(QStringLiteral("DirectoryLbl"));
    DirectoryLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *topLayout = new QHBoxLayout(topPanel);
    topLayout->addWidget(DirectoryLbl);

    DirTree = new TDirTree(this);
    DirTree->setObjectName(QStringLiteral("DirTree"));
    DirTree->setFixedWidth(177);
    DirTree->setReadOnStart(true);
    DirTree->setDirTypes(dtNormal | dtAll);
    DirTree->setGoBelowRecycleBin(false);
    DirTree->setFastLoad(false);
    DirTree->setDriveTypes(kAllDriveTypes);
    DirTree->setAcceptDropFiles(false);

    ListFileError = new QListWidget(this);
    ListFileError->setObjectName(QStringLiteral("ListFileError"));
    ListFileError->installEventFilter(this);
    ErrorMemo = new QPlainTextEdit(this);
    ErrorMemo->setObjectName(QStringLiteral("ErrorMemo"));
    ErrorMemo->setReadOnly(true);
    ErrorMemo->setLineWrapMode(QPlainTextEdit::NoWrap);

    BitBtn1 = new QPushButton(QStringLiteral("Imprimir"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Cerrar"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Borrar"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto *right = new QVBoxLayout;
    right->addWidget(ListFileError, 1);
    right->addWidget(ErrorMemo, 3);
    right->addLayout(buttons);
    auto *body = new QHBoxLayout;
    body->addWidget(DirTree);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(topPanel);
    layout->addLayout(body, 1);

    // Connected last, so the reloads that setDirTypes and setGoBelowRecycleBin start above do not
    // reach DirTreeChange.
    connect(DirTree, &TDirTree::changed, this, [this] { DirTreeChange(); });
    connect(ListFileError, &QListWidget::itemClicked, this, [this] { ListFileErrorClick(); });
    // Covers moves by keyboard; a click on the row that is already current arrives only through
    // itemClicked and reads the file again.
    connect(ListFileError, &QListWidget::currentRowChanged, this, [this] { ListFileErrorClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
}

void TFrmMain::FormCreate(const QString &folder)
{
    DirTree->setInitialDirectory(folder);
    DirTree->setPath(folder);
    // setPath returns without a change signal when the folder exists but the tree does not show
    // it, so the list is filled here in any case. An empty folder makes setPath throw core::Error
    // before this line.
    DirTreeChange();
}

void TFrmMain::DirTreeChange()
{
    const QString path = DirTree->Path();
    m_folder = path == QLatin1String("?") ? QString() : path;
    refreshList();
}

void TFrmMain::refreshList()
{
    // Row changes made here must not run ListFileErrorClick while the list is being rebuilt; the
    // label and the text keep what they last showed.
    const QSignalBlocker block(ListFileError);
    ListFileError->clear();
    ListFileError->addItems(listErrorFiles(m_folder));
    ListFileError->setCurrentRow(-1);
}

QString TFrmMain::chosenFile() const
{
    const QListWidgetItem *item = ListFileError->currentItem();
    if (!item || m_folder.isEmpty())
        return QString();
    // Plain joining works because m_folder ends in "/": "/tmp/" and "err1.txt" give
    // "/tmp/err1.txt".
    return m_folder + item->text();
}

void TFrmMain::ListFileErrorClick()
{
    const QString path = chosenFile();
    if (path.isEmpty())
        return;
    DirectoryLbl->setText(path);
    if (const auto text = readErrorFile(path))
        ErrorMemo->setPlainText(*text);
}

void TFrmMain::BitBtn1Click()
{
    const QString path = chosenFile();
    const auto text = path.isEmpty() ? std::nullopt : readErrorFile(path);
    if (text) {
        QString body = *text;
        // split would turn the final line break into an extra empty line: "a\nb\n" is cut to
        // "a\nb" and gives two lines, not three. Only one break is dropped.
        if (body.endsWith(QLatin1Char('\n')))
            body.chop(1);
        try {
            core::printErrorLines(body.split(QLatin1Char('\n')), font());
        } catch (const core::Error &e) {
            MessageBox::Error(e.message());
            // A failed print keeps the window open; with nothing chosen, or a file that is gone,
            // the printing is skipped and the window still closes.
            return;
        }
    }
    close();
}

void TFrmMain::BitBtn2Click()
{
    close();
}

void TFrmMain::BitBtn3Click()
{
    const QString path = chosenFile();
    if (path.isEmpty())
        return;
    if (!MessageBox::Confirm(deleteQuestion(path)))
        return;
    try {
        deleteErrorFile(path);
    } catch (const core::Error &e) {
        MessageBox::Error(e.message());
    }
    // Runs after a failed delete as well, so the list shows what is in the folder now.
    refreshList();
    ListFileError->setFocus();
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // ListFileErrorKeyDown: Del deletes the chosen file.
    if (watched == ListFileError && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        BitBtn3Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace errorviewer
