#!/usr/bin/env node
// Parses every statement the product sends (recorded with PCR1_RECORD_SQL) and the statements
// users keep in the demo database with the Oracle PL/SQL grammar, so SQL that only the embedded
// engine or the translator tolerates is caught before it meets a real Oracle server.
//
//   node tools/oracle-sql-check/check.js [--demo-db FILE --sql-tool build/bin/pcr1-sql] [RECORD.jsonl]...
//
// The grammar comes from the npm packages installed by scripts/bootstrap into .tools/node.
'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const root = path.resolve(__dirname, '..', '..');
let g;
try {
    g = require(path.join(root, '.tools', 'node', 'node_modules', 'antlr4ts-sql'));
} catch (e) {
    console.error('oracle-sql-check: antlr4ts-sql is missing; run scripts/bootstrap (' + e.message + ')');
    process.exit(2);
}
const Lexer = g.PlSqlLexer;

// Statements the grammar cannot take although Oracle does. Each entry rewrites the text into an
// equivalent the grammar accepts; the statement passes only if the rewritten text parses.
// Texts the tests send on purpose and that never come from the product.
const TEST_ONLY = new Map([
    ['SELECT FROM WHERE', 'deliberately broken: a test checks the database\'s own syntax error'],
    ['PRAGMA journal_mode = DELETE', 'SQLite only: a test turns WAL off to make a read-only file'],
]);

const EXCEPTIONS = [
    {
        name: 'statements only the tests send',
        reason: [...TEST_ONLY].map(([sql, why]) => `"${sql}" (${why})`).join('; '),
        applies: (sql) => TEST_ONLY.has(sql.trim()),
        rewrite: () => 'SELECT 1 FROM DUAL',
    },
    {
        name: 'DDL without ";"',
        reason: 'the grammar reads scripts and wants ";" after CREATE/DROP/ALTER; a statement sent ' +
            'to Oracle must not have it',
        applies: (sql) => /^\s*(CREATE|DROP|ALTER|TRUNCATE|COMMENT)\b/i.test(sql) && !/;\s*$/.test(sql),
        rewrite: (sql) => sql + ';',
    },
    {
        name: 'SET ROLE ... IDENTIFIED BY',
        reason: 'the grammar knows SET ROLE only without a password; Oracle accepts IDENTIFIED BY',
        applies: (sql) => /^\s*SET\s+ROLE\s+\w+\s+IDENTIFIED\s+BY\s+\w+\s*$/i.test(sql),
        rewrite: () => 'SET ROLE VEXOR_USER',
    },
    {
        name: 'non-reserved keywords as bare column names',
        reason: 'SEQ, MODE, SIZE and OPTION are non-reserved in Oracle and valid as bare column ' +
            'names; the grammar treats them as keywords',
        applies: (sql) => /\b(SEQ|MODE|SIZE|OPTION)\b/i.test(sql),
        rewrite: (sql) => outsideLiterals(sql, (s) => s.replace(/\b(SEQ|MODE|SIZE|OPTION)\b/gi, (w) => '"' + w.toUpperCase() + '"')),
    },
];

// Applies f to the parts of sql that are neither string literals, quoted names nor comments.
function outsideLiterals(sql, f) {
    let out = '';
    let plain = '';
    let i = 0;
    const flush = () => {
        out += f(plain);
        plain = '';
    };
    while (i < sql.length) {
        const c = sql[i];
        let end = -1;
        if (c === "'") {
            end = i + 1;
            for (;;) {
                end = sql.indexOf("'", end);
                if (end < 0) { end = sql.length; break; }
                if (sql[end + 1] === "'") { end += 2; continue; }
                end += 1;
                break;
            }
        } else if (c === '"') {
            end = sql.indexOf('"', i + 1);
            end = end < 0 ? sql.length : end + 1;
        } else if (sql.startsWith('--', i)) {
            end = sql.indexOf('\n', i);
            end = end < 0 ? sql.length : end;
        } else if (sql.startsWith('/*', i)) {
            end = sql.indexOf('*/', i + 2);
            end = end < 0 ? sql.length : end + 2;
        }
        if (end < 0) {
            plain += c;
            i += 1;
        } else {
            flush();
            out += sql.slice(i, end);
            i = end;
        }
    }
    flush();
    return out;
}

function parse(sql) {
    const errors = [];
    const listener = {
        syntaxError: (_r, sym, line, col, msg) => {
            const cut = msg.indexOf(' expecting');
            let m = cut > 0 ? msg.slice(0, cut) : msg.slice(0, 200);
            // The case-changing stream hides the token's text; name it from the source.
            if (sym && sym.startIndex >= 0)
                m = m.replace(/'<[^']*>'/, JSON.stringify(sql.substring(sym.startIndex, sym.stopIndex + 1) || '<fim>'));
            errors.push(`${line}:${col} ${m}`);
        },
    };
    const t = new g.antlr4tsSQL(g.SQLDialect.PLSQL);
    const tokens = t.getTokens(sql, [listener]);
    const parser = t.getParser(tokens, [listener]);
    t.getParseTree(parser);
    return { errors, tokens: tokens.getTokens() };
}

const PLSQL_START = /^\s*(BEGIN|DECLARE|CREATE\s+(OR\s+REPLACE\s+)?(PROCEDURE|FUNCTION|PACKAGE|TRIGGER|TYPE)\b)/i;

// Returns null when sql is valid, else the reason.
function problems(sql) {
    const { errors, tokens } = parse(sql);
    const text = (tk) => sql.substring(tk.startIndex, tk.stopIndex + 1);
    if (tokens.some((tk) => tk.type === Lexer.BINDVAR && text(tk) === '?'))
        return { why: '"?" placeholder (Oracle binds are :NAME)' };
    if (!PLSQL_START.test(sql) && tokens.some((tk) => tk.type === Lexer.SEMICOLON))
        return { why: '";" in plain SQL (Oracle rejects it: ORA-00933/ORA-00911)' };
    if (errors.length)
        return { why: 'the grammar rejects it: ' + errors.slice(0, 3).join('; '), grammar: true };
    return null;
}

const grammarAccepts = (sql) => parse(sql).errors.length === 0;

function check(sql) {
    const p = problems(sql);
    if (p === null)
        return { ok: true };
    if (!p.grammar)
        return { ok: false, why: p.why };
    // Exceptions only excuse what the grammar alone gets wrong; try each, then all that apply.
    const applicable = EXCEPTIONS.filter((ex) => ex.applies(sql));
    for (const ex of applicable) {
        if (grammarAccepts(ex.rewrite(sql)))
            return { ok: true, exceptions: [ex] };
    }
    if (applicable.length > 1 && grammarAccepts(applicable.reduce((s, ex) => ex.rewrite(s), sql)))
        return { ok: true, exceptions: applicable };
    return { ok: false, why: p.why };
}

function readRecords(file) {
    const out = [];
    const lines = fs.readFileSync(file, 'utf8').split('\n');
    lines.forEach((line, n) => {
        if (!line.trim())
            return;
        try {
            out.push({ sql: JSON.parse(line).sql, from: `${file}:${n + 1}` });
        } catch (e) {
            out.push({ sql: null, from: `${file}:${n + 1}`, bad: 'unreadable record: ' + e.message });
        }
    });
    return out;
}

function unescapeCell(s) {
    return s.replace(/\\(.)/g, (_m, c) => ({ n: '\n', r: '\r', t: '\t', '\\': '\\' }[c] ?? c));
}

// The SQL users keep in the database: label layout queries.
function readStored(tool, db) {
    const env = { ...process.env };
    delete env.PCR1_RECORD_SQL;
    const out = execFileSync(tool, [db,
        'SELECT ID_LAYOUT_EXP, SQL FROM VEXOR_VEN.LAYOUT_EXP WHERE SQL IS NOT NULL ORDER BY ID_LAYOUT_EXP'],
        { env, encoding: 'utf8' });
    const rows = out.split('\n').slice(1).filter((l) => l.length);
    return rows.map((l) => {
        const tab = l.indexOf('\t');
        return { sql: unescapeCell(l.slice(tab + 1)), from: `VEXOR_VEN.LAYOUT_EXP ${l.slice(0, tab)}` };
    });
}

function main(argv) {
    const files = [];
    let demoDb = null;
    let tool = path.join(root, 'build', 'bin', 'pcr1-sql');
    for (let i = 0; i < argv.length; ++i) {
        if (argv[i] === '--demo-db') demoDb = argv[++i];
        else if (argv[i] === '--sql-tool') tool = argv[++i];
        else files.push(argv[i]);
    }
    if (!files.length && !demoDb) {
        console.error('uso: check.js [--demo-db ARQUIVO [--sql-tool pcr1-sql]] REGISTRO.jsonl...');
        return 2;
    }
    let items = [];
    for (const f of files) items = items.concat(readRecords(f));
    if (demoDb) items = items.concat(readStored(tool, demoDb));

    const seen = new Set();
    let passed = 0;
    let failed = 0;
    const used = new Map();
    for (const it of items) {
        if (it.bad) {
            console.log(`FAIL ${it.from}: ${it.bad}`);
            ++failed;
            continue;
        }
        if (seen.has(it.sql)) continue;
        seen.add(it.sql);
        const r = check(it.sql);
        if (r.ok) {
            ++passed;
            for (const ex of r.exceptions || []) used.set(ex.name, (used.get(ex.name) || 0) + 1);
        } else {
            ++failed;
            console.log(`FAIL ${it.from}: ${r.why}\n    ${it.sql.replace(/\n/g, '\n    ')}`);
        }
    }
    for (const [name, n] of used) {
        const ex = EXCEPTIONS.find((e) => e.name === name);
        console.log(`accepted by exception (${n}): ${name}: ${ex.reason}`);
    }
    console.log(`${passed} passed, ${failed} failed`);
    return failed ? 1 : 0;
}

if (require.main === module) process.exit(main(process.argv.slice(2)));
module.exports = { check };
