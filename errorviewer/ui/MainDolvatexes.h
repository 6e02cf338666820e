#pragma once
// The error-file viewer's window ("Visor de Errores"): a folder tree on the left, the
// error files of the chosen folder, the chosen file's text, and the buttons to print,
// close and delete.

#include <QWidget>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace errorviewer {

class TDirTree;

class TFrmMain : public QWidget {
public:
    explicit TFrmMain(QWidget *parent = nullptr);

    TDirTree *DirTree = nullptr;
    QLabel *DirectoryLbl = nullptr;
    QListWidget *ListFileError = nullptr;
    QPlainTextEdit *ErrorMemo = nullptr;
    QPushButton *BitBtn1 = nullptr; // "Imprimir"
    QPushButton *BitBtn2 = nullptr; // "Cerrar"
    QPushButton *BitBtn3 = nullptr; // "Borrar"

    // Opens on `folder` (the program's start folder).
    void FormCreate(const QString &folder);
    // The list follows the folder chosen in the tree.
    void DirTreeChange();
    // Shows the chosen file's path and, while it exists, its text.
    void ListFileErrorClick();
    void BitBtn1Click(); // print, then close
    void BitBtn2Click(); // close
    void BitBtn3Click(); // delete after confirmation

    // Folder whose files are listed (with a trailing "/").
    QString listedFolder() const { return m_folder; }
    // Full path of the chosen file; empty when none.
    QString chosenFile() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshList();

    QString m_folder;
};

} // namespace errorviewer
