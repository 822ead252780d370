/*
 * Stands in for a real report viewer in tests of the preview window: no page is drawn, and a page
 * move only changes a number. A move goes through show(), which stores the page before it emits
 * pageChange, so a slot that asks for absolutePageNo() gets the new one. Calls leave their trace
 * in public counters and lists, and public flags make generation or printing throw.
 */
#pragma once

#include "framework/U_Preview.h"
#include "platform/core/Exception.h"

#include <QScrollBar>
#include <QStringList>

// A viewer over a fixed number of pages that records what the preview asks of it.
class FakeViewer : public valto::framework::PreviewViewer {
public:
    explicit FakeViewer(int pages = 5)
        : m_pages(pages)
    {
        // Known ranges and steps let a test work out positions: one step down from 100 is 120, and
        // nothing goes past 500.
        m_v->setRange(0, 500);
        m_v->setSingleStep(20);
        m_h->setRange(0, 100);
        m_h->setSingleStep(10);
        page->setObjectName(QStringLiteral("page"));
        page->setFocusPolicy(Qt::ClickFocus);
        page->setGeometry(0, 0, 200, 200);
    }

    void setReport(valto::report::Report* report) override { m_report = report; }
    valto::report::Report* report() const override { return m_report; }
    void printToDevices() override
    {
        ++generations;
        // The attempt is counted before the throw, so a failed run still shows in the counter but
        // sends no status and no page.
        if (failGeneration)
            throw valto::EDatabaseError(QStringLiteral("ORA-01013: user requested cancel"));
        m_status = QStringLiteral("Página 1 de %1").arg(m_pages);
        emit statusChange();
        show(1);
    }
    void firstPage() override { show(1); }
    void priorPage() override { show(qMax(1, m_page - 1)); }
    void nextPage() override { show(qMin(m_pages, m_page + 1)); }
    void lastPage() override { show(m_pages); }
    void gotoPage(int page) override
    {
        // Logged before the range check: asking for page 6 of 5 is recorded and moves nothing.
        requested << page;
        if (page >= 1 && page <= m_pages)
            show(page);
    }
    int absolutePageNo() const override { return m_page; }
    QString status() const override { return m_status; }
    void setZoomSetting(ZoomSetting s) override
    {
        zoom << (s == ZoomSetting::PageWidth ? QStringLiteral("width") : QStringLiteral("whole"));
    }
    void setZoomPercentage(int percent) override { zoom << QString::number(percent); }
    void print() override
    {
        ++prints;
        if (failPrint)
            throw valto::EDatabaseError(QStringLiteral("printer offline"));
    }
    QScrollBar* verticalBar() const override { return m_v; }
    QScrollBar* horizontalBar() const override { return m_h; }
    bool generating() const override { return stillGenerating; }

    QWidget* page = new QWidget(this); // takes the focus on a click, as a viewer's page does
    bool stillGenerating = false;
    int generations = 0;
    int prints = 0;
    bool failGeneration = false;
    bool failPrint = false;
    QList<int> requested;
    QStringList zoom;

private:
    void show(int page)
    {
        m_page = page;
        emit pageChange();
    }

    int m_pages;
    int m_page = 1;
    QString m_status;
    valto::report::Report* m_report = nullptr;
    QScrollBar* m_v = new QScrollBar(Qt::Vertical, this);
    QScrollBar* m_h = new QScrollBar(Qt::Horizontal, this);
};
