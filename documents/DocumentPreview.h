#pragma once

#include "documents/PreparedDocument.h"

#include <QBuffer>
#include <QByteArray>
#include <QDialog>
#include <QPrinter>

#include <optional>

struct AppContext;
class QAction;
class QToolBar;
class QLabel;
class QLineEdit;
class QListWidget;
class QPdfDocument;
class QPdfSearchModel;
class QPdfView;

// The print preview: the prepared pages with printing, page setup, zoom, page navigation,
// search of the text, export to PDF and opening a PDF exported before. The pages shown are the
// PDF the document renderer writes; printing draws the prepared document on the printer with
// the same renderer (a PDF opened from a file is printed as pictures of its pages).
class DocumentPreview : public QDialog
{
    Q_OBJECT
public:
    DocumentPreview(AppContext &ctx, QWidget *parent = nullptr);
    ~DocumentPreview() override;

    // Shows `doc`; `fileName` is the name proposed when it is exported.
    void setDocument(const PreparedDocument &doc, const QString &fileName);
    // Shows a PDF file written before (throws VelmorError when it cannot be read).
    void openPdf(const QString &path);

    // The commands of the tool bar, without their dialogs.
    void print(QPrinter &printer);
    void exportPdf(const QString &path);
    void goToPage(int page);   // 0-based
    void zoomBy(double factor);
    void findNext();

    QPdfDocument *pdf() const { return m_pdf; }
    QPdfView *view() const { return m_view; }
    QPdfSearchModel *search() const { return m_search; }
    QLineEdit *searchBox() const { return m_searchBox; }
    QListWidget *results() const { return m_results; }
    QPrinter &printer() { return m_printer; }
    int currentPage() const;

private:
    QToolBar *buildToolBar();
    void showPdf(const QByteArray &pdf);
    void printDialog();
    void pageSetupDialog();
    void exportDialog();
    void openDialog();
    void updatePageLabel();
    void fillResults();
    void jumpToResult(int index);
    template<class F>
    void guardedAction(F &&f);

    AppContext &m_ctx;
    std::optional<PreparedDocument> m_doc;
    QString m_fileName;
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPrinter m_printer;
    QPdfDocument *m_pdf;
    QPdfSearchModel *m_search;
    QPdfView *m_view;
    QLabel *m_pageLabel = nullptr;
    QLineEdit *m_searchBox = nullptr;
    QListWidget *m_results = nullptr;
    int m_resultIndex = -1;
};
