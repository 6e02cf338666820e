#pragma once
// The modal report designer: bands and objects on the page, moved and sized with the
// mouse and the keyboard, a property editor, the field dialog and expression editor
// (offering only the datasets it is given), the variables editor with categories, save.

#include "report/Report.h"

#include <QDialog>

namespace report {

class DesignCanvas;
class PropertyEditor;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    ReportDesigner(Report *report, const DesignOptions &options, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    bool saved() const { return m_saved; }
    ReportTemplate &workingTemplate() { return m_template; }

    // The lists the field dialog shows: datasets sorted by name, then the special values.
    QStringList datasetNames() const;
    QStringList fieldsOf(const QString &dataset) const;
    static QStringList specialValueNames();

    // Editing operations (tool bar, menus, keyboard).
    void addBand(BandType type);
    void addObject(ObjectType type);
    void deleteSelection();
    void selectBand(int band);
    void selectObject(int band, int object);
    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    void moveSelection(double dxMm, double dyMm);
    void resizeSelection(double dwMm, double dhMm);
    // Writes the template back to the report and to its file.
    void save();
    void saveAs(const QString &path);

    // Repaints the page after a change made from outside the canvas.
    void refresh();

signals:
    void selectionChanged();

private:
    friend class DesignCanvas;
    void openFieldDialog();
    void openExpressionEditor();
    void openVariablesEditor();
    void openPageSetup();

    Report *m_report;
    DesignOptions m_options;
    ReportTemplate m_template;
    DesignCanvas *m_canvas = nullptr;
    PropertyEditor *m_properties = nullptr;
    int m_band = -1;
    int m_object = -1;
    bool m_saved = false;
};

} // namespace report
