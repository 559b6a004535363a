/*
 * Turns the raw error text of SQLite or PostgreSQL into a Portuguese sentence for the operator,
 * with the raw text kept at its end. A table pairs patterns with sentences; explainDatabaseError
 * tries them in table order, and the first match supplies the sentence and the name put into it.
 * Text that already carries the detail marker is returned as it came, so a message may pass
 * through more than once.
 */
#include "platform/db/DatabaseErrors.h"

#include <QRegularExpression>
#include <vector>

namespace pcr1::db {

namespace {

// One kind of error as SQLite and PostgreSQL word it; %1 in the sentence is what the database
// quoted (the first capture that matched), a name upper case as the layer reports names.
struct Kind {
    // Searched anywhere in the text and without regard to case, so lower-case patterns also find
    // SQLite's "UNIQUE constraint failed". Where both databases quote a name, each wording is an
    // alternative with its own capture group.
    const char* pattern;
    // UTF-8 text. Without a %1, whatever the pattern captured is left out of the sentence.
    const char* sentence;
    // False keeps the quoted text's own case, as for a syntax error, where it is a piece of the
    // statement and not a name. Entries that omit it get true.
    bool name = true;
};

// The optional quotes stay outside the captures, so %1 receives the bare name. The function
// pattern also drops the argument list: "function foo(integer) does not exist" captures foo, shown
// as FOO.
const Kind kKinds[] = {
    {R"(parser stack overflow)", "O comando SQL tem expressões encadeadas demais (NOT ou parênteses dentro "
                                 "de parênteses) para o banco de "
                                 "dados analisar. Simplifique o comando ou divida-o em comandos menores."},
    {R"(expression tree is too large|stack depth limit exceeded)",
     "O comando SQL tem uma expressão grande demais para o banco de dados (termos ou condições demais numa "
     "só "
     "expressão). Divida o cálculo em partes menores ou guarde os valores numa tabela."},
    {R"(unrecognized token|invalid byte sequence|zero bytes)",
     "O comando SQL contém um caractere que o banco de dados não reconhece (um caractere de controle ou um "
     "símbolo fora da linguagem SQL). Confira o texto do comando e apague os caracteres invisíveis colados "
     "nele."},
    {R"(attempt to write a readonly database|read-only transaction)",
     "O comando tenta gravar num banco de dados aberto somente para leitura (tirar um número de uma "
     "sequência "
     "com NEXTVAL também grava). Se o comando deve só ler (pcr1-sql --read-only, consulta de layout de "
     "etiqueta), retire dele a gravação; se deve gravar, confira a permissão de escrita do banco."},
    {R"(schema \"?([^\" ]+)\"? does not exist|unknown database \"?([^\" ]+)\"?)",
     "O banco de dados não tem o esquema %1: não é um banco do sistema ou o esquema ainda não foi criado "
     "nele. "
     "Confira o banco informado na conexão ou crie nele o banco do sistema."},
    {R"(no such table: ?(\S+)|relation \"?([^\" ]+)\"? does not exist)",
     "A tabela ou visão %1 não existe neste banco de dados. Confira o nome no comando e se o banco é o do "
     "sistema."},
    {R"(no such column: ?(\S+)|column \"?([^\" ]+)\"? (?:of relation \S+ )?does not exist)",
     "A coluna %1 não existe. Confira o nome da coluna no comando."},
    {R"(no such function: ?(\S+)|function (\S+?)(?:\(.*\))? does not exist)",
     "A função %1 não existe neste banco de dados. Confira o nome e os argumentos da função no comando."},
    {R"(near \"([^\"]*)\": syntax error|syntax error at or near \"([^\"]*)\")",
     "O comando SQL tem um erro de escrita perto de \"%1\". Corrija o comando.", false},
    {R"(incomplete input|syntax error at end of input)",
     "O comando SQL termina antes do fim (falta uma parte, um parêntese ou uma aspa). Complete o comando."},
    {R"(unique constraint failed: ?(\S+)|duplicate key value violates unique constraint \"([^\"]+)\")",
     "Já existe um registro com a mesma chave (%1): nada foi gravado. Confira os valores informados."},
    {R"(not null constraint failed: ?(\S+)|null value in column \"([^\"]+)\")",
     "O campo %1 é obrigatório e ficou sem valor: nada foi gravado. Informe o valor."},
    {R"(foreign key constraint)", "O registro aponta para um cadastro que não existe, ou outro registro "
                                  "aponta para ele: nada foi gravado. "
                                  "Confira os códigos informados."},
    {R"(permission denied)",
     "O usuário do banco de dados não tem permissão para este comando. Peça a permissão ao responsável pelo "
     "banco de dados."},
    {R"(string or blob too big|value too long for type)",
     "Um texto ou valor é grande demais para o campo do banco de dados. Reduza o valor informado."},
    {R"(too many sql variables|too many terms in compound select|number of parameters must be between)",
     "O comando SQL tem parâmetros ou partes demais para o banco de dados. Divida-o em comandos menores."},
};

// Where a text of ours already carries the database's words as its detail.
constexpr char kDetail[] = " (detalhe do banco de dados: ";

} // namespace

QString explainDatabaseError(const QString& databaseText) {
    // Has to come before the matching: the wrapped text still contains the database's words, so it
    // would match again and get a second detail inside the first.
    if (databaseText.contains(QLatin1String(kDetail)))
        return databaseText;
    // Stations of the benchmarks work in threads: each compiles its own.
    static thread_local const std::vector<QRegularExpression> compiled = [] {
        std::vector<QRegularExpression> c;
        // Keeps the table's order, so compiled[i] belongs to kKinds[i]; the loop below relies on
        // the shared index. The list is built once per thread, on that thread's first call.
        for (const Kind& k : kKinds)
            c.emplace_back(QString::fromUtf8(k.pattern), QRegularExpression::CaseInsensitiveOption);
        return c;
    }();
    // The first matching entry wins, so the place of a new pattern matters when it overlaps one
    // already in the table.
    for (size_t i = 0; i < compiled.size(); ++i) {
        const QRegularExpressionMatch m = compiled[i].match(databaseText);
        if (!m.hasMatch())
            continue;
        const Kind& k = kKinds[i];
        QString quoted;
        // Groups of an alternative that did not match come back empty and are passed over. For
        // "relation "cliente" does not exist", group 1 (the SQLite wording) is empty and group 2
        // gives cliente, shown as CLIENTE.
        for (int c = 1; c <= m.lastCapturedIndex() && quoted.isEmpty(); ++c)
            quoted = m.captured(c);
        QString sentence = QString::fromUtf8(k.sentence);
        // arg() on a text without a place marker logs a Qt warning, hence the test.
        if (sentence.contains(QLatin1String("%1")))
            sentence = sentence.arg(k.name ? quoted.toUpper() : quoted);
        // The raw text is joined on after arg() has run, so a %1 inside it is not taken for a
        // place marker. Trimming keeps the closing parenthesis on the same line when the database
        // ends its text with a line break.
        return sentence + QLatin1String(kDetail) + databaseText.trimmed() + QLatin1Char(')');
    }
    return databaseText;
}

} // namespace pcr1::db
