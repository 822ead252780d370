#include "module/ReportWindow.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace valto::module {

// Placeholder until the report window joins the module: a window with the report window's
// name, caption and size, which closes on "&Sair".
QWidget* createShippingMappingWindow()
{
    auto* window = new QDialog;
    window->setObjectName(QStringLiteral("F_RMapeamentoExpedicaoSaida"));
    window->setWindowTitle(QStringLiteral("Mapeamento de Expedição (Saída)"));
    window->setFixedSize(544, 234);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(new QLabel(QStringLiteral("Mapeamento de Expedição (Saída)"), window));
    auto* close = new QPushButton(QStringLiteral("&Sair"), window);
    close->setObjectName(QStringLiteral("B_Sair"));
    QObject::connect(close, &QPushButton::clicked, window, &QDialog::reject);
    layout->addWidget(close);
    return window;
}

} // namespace valto::module
