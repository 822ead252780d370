#pragma once

#include <QDate>

struct sqlite3;

namespace valto::refserver {

// A small plant whose report results are worked out by hand. Every row below is
// written by writeFixturePlant(); the report tests count on exactly this content.
//
// Companies (VALTO_FIS.EMPRESA): 1 "Frigorífico Valto Ltda" SIF 1234 Campo Grande-MS (BMP logo),
//   2 "Frigorífico São João S.A." SIF 4321 Goiânia-GO (PNG logo), 3 "Valto Carnes Norte Ltda"
//   SIF 777 Araguaína-TO (no logo). Accounts are made by the caller (see TestServer).
// Lines: 10 "ABATE BOVINOS" (company 1), 11 "DESOSSA ANTIGA" (company 1, inactive),
//   20 "QUARTEIO" (company 2), 30 "LINHA NORTE" (company 3).
// Warehouses: company 1: 1 "CAMARA DE ESTOCAGEM", 2 "EXPEDICAO"; company 2: 1 "ESTOQUE GOIANIA";
//   company 3: 1 "ESTOQUE NORTE".
// Age classes: 1 up to 24 months, 2 up to 36, 3 up to 48, 4 up to 120.
// Products: 1000 TRASEIRO, 2000 PONTA DE AGULHA, 3000 DIANTEIRO, 4000 MIUDOS (family without
//   reference), 5000 kit made of 1000 + 3000, 6000 packing-list kit (romaneio_composicao 1,
//   components 2000 + 3000 ignored; own material is the TRASEIRO one).
// Chamber openings: 1 with maturation, 2 without (company 1), 3 without (company 2), 4 (company 3).
// Slaughter day D0 = 2024-03-04 (and D1 = 2024-03-05 for one record); shipping days
// S1 = 2024-03-05 and S2 = 2024-03-06. Sides (sequence+side: classification, product, box, ship time):
//   line 10: 101A EX/op2 1000 S1 00:00:00; 101B EX/op2 3000; 102A EX/op2 (48 months);
//            102B EX/op1 (maturation); 103A EX/op2 no age class; 103B "B"/op2 no age class;
//            104A EX/op1 no age class; 105A EX/op2 (36 months) S2 23:59:59;
//            105B EX/op2 shipped 2024-03-07 00:00:00; 106A "C" box in warehouses 1 and 2;
//            106B "C"; 107A EX product 5000; 107B EX product 6000; 108A EX product 4000;
//            108B null result; 109A EX origin SIF 9999; 112A EX shipped 2024-03-04 23:59:59;
//            101A of D1 EX shipped S2 10:00 (sequences restart each day).
//   line 11: 110A EX.        line 30: 301A EX (company 3).
//   line 20: 201A EX/op3 product 2000; traced transfers (receiving checks, SIF 4321):
//            111A EX sanitary maturation 1, slaughter record of company 1;
//            202A EX sanitary maturation 2; 203A EX maturation null; 204A EX maturation 0,
//            48 months; 205A EX maturation 0 but no line on the check; 206A "D".
// Unless noted: company 1 records, age class 1, product 1000, SIF 1234 (4321 on line 20,
// 777 on line 30), warehouse 1, shipped S1 08:00.
void writeFixturePlant(sqlite3* db);

namespace fixture {
inline QDate slaughterDay() { return QDate(2024, 3, 4); }
inline QDate secondSlaughterDay() { return QDate(2024, 3, 5); }
inline QDate firstShippingDay() { return QDate(2024, 3, 5); }
inline QDate lastShippingDay() { return QDate(2024, 3, 6); }
} // namespace fixture

} // namespace valto::refserver
