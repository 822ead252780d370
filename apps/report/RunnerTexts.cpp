/*
 * Gives the program's messages in the user's language, with the English text written in the code
 * serving as the key. When the message language is Portuguese, msg() looks its argument up in a
 * table of English and Portuguese pairs; otherwise it hands the English back. The table becomes a
 * hash on the first Portuguese lookup and the language is asked for once, and both then stay fixed
 * until the process ends. A text without an entry comes out in English, so a missing translation
 * does not stop a run.
 */
#include "apps/report/RunnerTexts.h"

#include "platform/ui/Language.h"
#include "platform/ui/ProgramStart.h"

#include <QHash>

namespace valto::app {

namespace {

// Both pointers refer to string literals, which live as long as the program, so nothing is owned
// or freed here. The texts are read as UTF-8 when the hash is built, so this source has to be
// saved and compiled as UTF-8 for letters such as ã to come out right.
struct Translation {
    // Has to equal the argument of the msg() call exactly, down to spaces, line breaks and quotes:
    // "unknown option '%1'" and "unknown option %1" are two entries because of the quotes. A
    // message reworded in the code but not here appears in English. One key has one translation
    // for all its uses: "none" gives the feminine "nenhuma", so a place that needs "nenhum" needs
    // another key.
    const char* english;
    // Needs the same numbered markers as the English, since the caller's arg() calls fill
    // whichever text comes back. Their order in the sentence is free, because arg() replaces the
    // lowest number still present and not the first marker it meets. For the same reason a marker
    // left out shifts the values: were %1 missing from "%1: '%2'", the first value would land in
    // %2.
    const char* portuguese;
};

// English as written in the code -> Portuguese.
const Translation kPortuguese[] = {
    // Usage.
    {"usage: valto-report <command> [arguments]\n       valto-report <command> --help\n"
     "       valto-report --version\n\ncommands:\n",
     "uso: valto-report <comando> [argumentos]\n     valto-report <comando> --help\n"
     "     valto-report --version\n\ncomandos:\n"},
    {"usage:", "uso:"},
    {"create a reference database with a demo meat plant, and its settings files, in DIR; --postgres\n"
     "      also writes the plant into the empty PostgreSQL database CONNINFO names (libpq connection string)",
     "cria em DIR um banco de referência com um frigorífico de demonstração e seus arquivos de\n"
     "      configuração; --postgres grava também o frigorífico no banco PostgreSQL vazio que CONNINFO nomeia\n"
     "      (string de conexão da libpq)"},
    {"write the outbound shipping mapping report to a PDF file and/or its master rows to a workbook "
     "(optionally PNGs of the window and preview); --export-dialog opens the export dialog on a display;\n"
     "      --find prints each page where TEXT stands with the headings over it (exit 1: nothing matched);\n"
     "      --outline writes the report's group tree into the PDF as bookmarks; --again runs it once more\n"
     "      in the same session and prints that run's time; on a terminal the run's progress shows on\n"
     "      stderr (--quiet: none); a start date after the end date is refused (exit 2)",
     "grava o Mapeamento de Expedição (Saída) em PDF e/ou suas linhas mestre numa planilha (e, se\n"
     "      pedido, PNGs da janela e da visualização); --export-dialog abre o diálogo de exportação numa tela;\n"
     "      --find lista cada página onde TEXT aparece, com os cabeçalhos acima dele (saída 1: nada\n"
     "      encontrado); --outline grava a árvore de grupos do relatório no PDF como marcadores; --again\n"
     "      executa outra vez na mesma sessão e mostra o tempo dessa execução; num terminal o progresso\n"
     "      aparece em stderr (--quiet: nenhum); data inicial depois da final é recusada (saída 2)"},
    {"open a lookup dialog and print the chosen value(s); exit 1 on cancel, 2 when the lookup failed.\n"
     "      Without --sql a demo statement per kind. STEPS, separated by ';', play the dialog without a\n"
     "      display: search=TEXT, field=NAME, op=OPERATOR, row=N, mark=N[,N...], sort=N (column title),\n"
     "      all, none, invert, active, inactive (situation boxes), then ok or cancel",
     "abre um diálogo de pesquisa e mostra o(s) valor(es) escolhido(s); saída 1 ao cancelar, 2 quando a\n"
     "      pesquisa falhou. Sem --sql, uma consulta de demonstração por tipo. STEPS, separados por ';',\n"
     "      conduzem o diálogo sem tela: search=TEXTO, field=NOME, op=OPERADOR, row=N, mark=N[,N...],\n"
     "      sort=N (título da coluna), all, none, invert, active, inactive (caixas de situação), e então\n"
     "      ok ou cancel"},
    {"unknown command '%1'", "comando desconhecido '%1'"},
    {"this run opens a window and needs a display (DISPLAY is not set)",
     "esta execução abre uma janela e precisa de uma tela (DISPLAY não está definido)"},
    {"; --answer STEPS plays the lookup without one", "; --answer STEPS conduz a pesquisa sem tela"},
    // Arguments.
    {"%1 needs a value", "%1 precisa de um valor"},
    {"%1: '%2' is not a whole number", "%1: '%2' não é um número inteiro"},
    {"unknown option '%1'", "opção desconhecida '%1'"},
    {"%1: '%2' is outside the accepted dates %3 to %4", "%1: '%2' está fora das datas aceitas, de %3 a %4"},
    {"%1: '%2' is not a date of the calendar", "%1: '%2' não é uma data do calendário"},
    {"%1: '%2' is not a date DD/MM/YYYY", "%1: '%2' não é uma data DD/MM/AAAA"},
    {"--db-settings FILE is required", "--db-settings ARQUIVO é obrigatório"},
    {"--from and --to are required", "--from e --to são obrigatórios"},
    {"--from %1 is after --to %2: the start date comes first",
     "--from %1 é posterior a --to %2: a data inicial vem primeiro"},
    {"--find needs a text to look for", "--find precisa de um texto a procurar"},
    {"--pdf OUT.pdf, --xlsx OUT.xlsx, --find TEXT or --export-dialog is required",
     "é preciso --pdf SAIDA.pdf, --xlsx SAIDA.xlsx, --find TEXTO ou --export-dialog"},
    {"--language: 1 Portuguese, 2 Spanish or 3 English", "--language: 1 português, 2 espanhol ou 3 inglês"},
    {"%1: '%2' is an input of this run (%3); choose another file",
     "%1: '%2' é uma entrada desta execução (%3); escolha outro arquivo"},
    {"%1 and %2 name the same file '%3'; give each its own",
     "%1 e %2 indicam o mesmo arquivo '%3'; dê a cada um o seu"},
    {"--screenshot: cannot create the folder %1", "--screenshot: não foi possível criar a pasta %1"},
    {"Cannot write the screenshot %1", "Não foi possível gravar a captura de tela %1"},
    {"--line: no active production line %1 for this user; the lines are: %2",
     "--line: nenhuma linha de produção ativa %1 para este usuário; as linhas são: %2"},
    {"none", "nenhuma"},
    // The run.
    {"day %1 of %2, %3 pages", "dia %1 de %2, %3 páginas"},
    {"line %1 of %2, ", "linha %1 de %2, "},
    {"%1 of %2 days, %3 pages", "%1 de %2 dias, %3 páginas"},
    {"page %1: ", "página %1: "},
    {"%1 hits of \"%2\" on %3 pages, search %4 ms", "%1 ocorrências de \"%2\" em %3 páginas, busca em %4 ms"},
    {"%1 pages, ", "%1 páginas, "},
    {"%1 master rows in %2 pieces, each one statement with its lists, total %3 sides, %4 lists read again, %5 ms",
     "%1 linhas mestre em %2 partes, cada uma uma consulta com suas listas, total de %3 meias-carcaças, "
     "%4 listas relidas, %5 ms"},
    {"%1 rows in sheet \"%2\", %3 ms", "%1 linhas na planilha \"%2\", %3 ms"},
    {"again in the same session after %1 ms", "de novo na mesma sessão em %1 ms"},
    {"first preview page after %1 ms", "primeira página da visualização em %1 ms"},
    {"screenshots in %1", "capturas de tela em %1"},
    // demo-db.
    {"Demo database: %1 (seed %2, scale %3)", "Banco de demonstração: %1 (semente %2, escala %3)"},
    {"Settings (owner-only): %1 (account VALTO_APP, companies 1 and 2), %2 (account GERENCIA, every company)",
     "Configurações (somente o dono lê): %1 (conta VALTO_APP, empresas 1 e 2), %2 (conta GERENCIA, todas as "
     "empresas)"},
    {"On PostgreSQL: the same database, settings %1 and %2", "No PostgreSQL: o mesmo banco, configurações %1 e %2"},
    {"Companies: %1", "Empresas: %1"},
    {"no logo", "sem logotipo"},
    {"logo %1", "logotipo %1"},
    {"Production lines: %1 (%2 inactive)", "Linhas de produção: %1 (%2 inativa)"},
    {"Slaughter records: %1, lots (boxes): %2", "Registros de abate: %1, lotes (caixas): %2"},
    {"Slaughter from %1 to %2, shipping from %3 to %4", "Abate de %1 a %2, expedição de %3 a %4"},
    {"Shipped halves by classification (every company and line):",
     "Meias-carcaças expedidas por classificação (todas as empresas e linhas):"},
    {"Cases covered:", "Casos cobertos:"},
    {"Made in %1 s", "Gerado em %1 s"},
    // demo-db and lookup arguments.
    {"%1 needs a number", "%1 precisa de um número"},
    {"%1: '%2' is not a number >= 0", "%1: '%2' não é um número >= 0"},
    {"--scale must be from 1 to %1", "--scale deve ser de 1 a %1"},
    {"--postgres needs a connection string (host=... dbname=... user=...)",
     "--postgres precisa de uma string de conexão (host=... dbname=... user=...)"},
    {"unknown option %1", "opção desconhecida %1"},
    {"one folder only (got '%1' and '%2')", "uma pasta apenas (vieram '%1' e '%2')"},
    {"Cannot write %1: %2", "Não foi possível gravar %1: %2"},
    {"Cannot connect to the PostgreSQL server: %1",
     "Não foi possível conectar ao servidor PostgreSQL: %1"},
    {"the PostgreSQL database %1 already holds a plant; give an empty one",
     "o banco PostgreSQL %1 já tem um frigorífico; indique um vazio"},
    {"cannot create the folder %1", "não foi possível criar a pasta %1"},
    {"%1 already exists (use --force to replace it)", "%1 já existe (use --force para substituí-lo)"},
    {"another demo-db run keeps %1 locked", "outra execução de demo-db mantém %1 bloqueado"},
    {"which lookup: basic, word, word5 or multi", "qual pesquisa: basic, word, word5 ou multi"},
    {"unknown lookup '%1': basic, word, word5 or multi",
     "pesquisa desconhecida '%1': basic, word, word5 ou multi"},
    {"--answer: this lookup has no %1", "--answer: esta pesquisa não tem %1"},
    {"--answer: no grid", "--answer: sem grade"},
    {"--answer: '%1' is not in the list", "--answer: '%1' não está na lista"},
    {"--answer: no search box", "--answer: sem caixa de pesquisa"},
    {"--answer: this lookup has no situation filter",
     "--answer: esta pesquisa não tem filtro de situação"},
    {"--answer: unknown step '%1'", "--answer: passo desconhecido '%1'"},
    {"nothing matched", "nada encontrado"},
};

// Called by msg() only when the language is Portuguese, so a run in English never builds the hash.
const QHash<QString, QString>& portugueseTexts()
{
    // The lambda runs once, on the first call, and C++ makes other threads wait until it is done.
    // Later calls return the same finished hash, which nothing changes, so the reference can be
    // shared.
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> byEnglish;
        // The key is converted just as msg() converts its argument; the two must stay alike for a
        // lookup to succeed. insert() replaces an earlier value, so if two entries had the same
        // English text, the later one would win.
        for (const Translation& t : kPortuguese)
            byEnglish.insert(QString::fromUtf8(t.english), QString::fromUtf8(t.portuguese));
        return byEnglish;
    }();
    return texts;
}

} // namespace

bool speaksPortuguese()
{
    // Asked on the first call and kept, so a message language that changes afterwards has no
    // effect on these texts; it must be settled before the first message is made. Any answer other
    // than Portuguese leads to English, Spanish included.
    static const bool portuguese = ui::messageLanguage() == ui::Portuguese;
    return portuguese;
}

// Returns the text with its markers still open, so values go in after the lookup, as in
// msg("unknown option '%1'").arg(a). Filled in beforehand, "unknown option '--x'" would match no
// key and stay English.
QString msg(const char* english)
{
    const QString key = QString::fromUtf8(english);
    // The key doubles as the default of value(): in Portuguese "nothing matched" becomes "nada
    // encontrado", while a text the table lacks comes back as it was passed.
    return speaksPortuguese() ? portugueseTexts().value(key, key) : key;
}

} // namespace valto::app
