#!/usr/bin/env python3
"""Builds the demo data folder examples/demo/ (eleven .txt files and config.ini).

Everything is derived from a fixed seed, so running the script again gives the
same bytes.  Standard library only.

    python3 examples/make_demo.py [OUTDIR]      (default: examples/demo next to this script)
"""
import datetime
import os
import sys

SEED = 0x7AB0_2027_D3E0_0001
YEAR = 2027
CLIENT = "ПАО «Северный трубный завод»"
# The schedule is drawn up at the end of the year before: no verification is later than this day.
LAST_DATE_LIMIT = datetime.date(2026, 12, 20)
SCHEDULE_ROWS = 420

MASK64 = (1 << 64) - 1


class Rng:
    """splitmix64: small, fast and the same on every platform."""

    def __init__(self, seed):
        self.state = seed & MASK64

    def next64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)

    def below(self, n):
        return self.next64() % n

    def chance(self, percent):
        return self.below(1000) < percent * 10

    def pick(self, seq):
        return seq[self.below(len(seq))]

    def weighted(self, pairs):
        total = sum(w for _, w in pairs)
        x = self.below(total)
        for value, w in pairs:
            if x < w:
                return value
            x -= w
        raise AssertionError

    def guid(self):
        a, b = self.next64(), self.next64()
        a = (a & ~0xF000) | 0x4000                              # version 4
        b = (b & ~(0xC << 60)) | (0x8 << 60)                    # RFC 4122 variant
        h = "%016X%016X" % (a, b)
        return "{%s-%s-%s-%s-%s}" % (h[0:8], h[8:12], h[12:16], h[16:20], h[20:32])


# --------------------------------------------------------------------------
# Catalogue of instruments: kind -> group -> instruments.
# Instrument: (name, model, check_period, precision_class, low_range, high_range, unit)
# --------------------------------------------------------------------------

def models_by_range(name, models, period, ranges, unit):
    """Every model (model, class) in every range (low, high)."""
    return [(name, m, period, c, lo, hi, unit) for m, c in models for lo, hi in ranges]


def pressure_gauges():
    ranges = [("0", "1"), ("0", "1,6"), ("0", "2,5"), ("0", "4"), ("0", "6"), ("0", "10"), ("0", "16"), ("0", "25")]
    out = []
    for model, cls, picks in (("МП-100", "1,5", (0, 1, 2, 4, 5)), ("МП-160", "1,5", (1, 3, 5, 6)),
                              ("ДМ 02-100", "1,5", (0, 2, 4)), ("ТМ-510Р.00", "1,5", (1, 2, 6, 7)),
                              ("МП4-У", "1,5", (1, 4)), ("МП-60", "2,5", (0, 1, 2))):
        for i in picks:
            out.append(("Манометр показывающий", model, 12, cls, ranges[i][0], ranges[i][1], "МПа"))
    return out


CATALOGUE = [
    ("Измерения геометрических величин", [
        ("Штангенциркули и штангенрейсмасы", [
            ("Штангенциркуль", "ШЦ-I-125-0,1", 12, "0,1", "0", "125", "мм"),
            ("Штангенциркуль", "ШЦ-I-150-0,05", 12, "0,05", "0", "150", "мм"),
            ("Штангенциркуль", "ШЦ-II-250-0,05", 12, "0,05", "0", "250", "мм"),
            ("Штангенциркуль", "ШЦ-III-500-0,1", 12, "0,1", "0", "500", "мм"),
            ("Штангенциркуль", "ШЦ-III-1000-0,1", 12, "0,1", "0", "1000", "мм"),
            ("Штангенциркуль цифровой", "ШЦЦ-I-150-0,01", 12, "0,01", "0", "150", "мм"),
            ("Штангенциркуль с круговой шкалой", "ШЦК-I-150-0,02", 12, "0,02", "0", "150", "мм"),
            ("Штангенрейсмас", "ШР-250-0,05", 12, "0,05", "0", "250", "мм"),
            ("Штангенрейсмас", "ШР-400-0,05", 12, "0,05", "40", "400", "мм"),
            ("Штангенрейсмас цифровой", "ШРЦ-300-0,01", 12, "0,01", "0", "300", "мм"),
        ]),
        ("Микрометры", [
            ("Микрометр гладкий", "МК 25-1", 12, "1", "0", "25", "мм"),
            ("Микрометр гладкий", "МК 50-1", 12, "1", "25", "50", "мм"),
            ("Микрометр гладкий", "МК 75-1", 12, "1", "50", "75", "мм"),
            ("Микрометр гладкий", "МК 100-1", 12, "1", "75", "100", "мм"),
            ("Микрометр цифровой", "МКЦ 25-0,001", 12, "1", "0", "25", "мм"),
            ("Микрометр листовой", "МЛ 25-2", 12, "2", "0", "25", "мм"),
            ("Микрометр трубный", "МТ 25-2", 12, "2", "0", "25", "мм"),
        ]),
        ("Индикаторы часового типа", [
            ("Индикатор часового типа", "ИЧ-05", 12, "1", "0", "5", "мм"),
            ("Индикатор часового типа", "ИЧ-10", 12, "0", "0", "10", "мм"),
            ("Индикатор часового типа", "ИЧ-10", 12, "1", "0", "10", "мм"),
            ("Индикатор часового типа", "ИЧ-25", 12, "1", "0", "25", "мм"),
            ("Индикатор цифровой", "ИЧЦ-12,5", 12, "1", "0", "12,5", "мм"),
            ("Индикатор рычажно-зубчатый", "ИРБ", 12, "", "0", "0,8", "мм"),
        ]),
        ("Линейки измерительные металлические", [
            ("Линейка измерительная металлическая", "", 12, "", "0", "150", "мм"),
            ("Линейка измерительная металлическая", "", 12, "", "0", "300", "мм"),
            ("Линейка измерительная металлическая", "", 12, "", "0", "500", "мм"),
            ("Линейка измерительная металлическая", "", 12, "", "0", "1000", "мм"),
        ]),
        ("Рулетки измерительные металлические", [
            ("Рулетка измерительная металлическая", "Р5У2К", 12, "2", "0", "5", "м"),
            ("Рулетка измерительная металлическая", "Р10У2К", 12, "2", "0", "10", "м"),
            ("Рулетка измерительная металлическая", "Р20У3К", 12, "3", "0", "20", "м"),
            ("Рулетка измерительная металлическая", "Р30Н2Г", 12, "2", "0", "30", "м"),
            ("Рулетка измерительная металлическая с лотом", "Р20Н2Л", 12, "2", "0", "20", "м"),
        ]),
        ("Угломеры", [
            ("Угломер с нониусом", "УН 0-180", 12, "2'", "0", "180", "°"),
            ("Угломер с нониусом", "УН 0-320", 12, "2'", "0", "320", "°"),
            ("Угломер маятниковый", "УМ-5", 12, "5'", "0", "180", "°"),
        ]),
        ("Наборы щупов", [
            ("Набор щупов", "№ 2", 12, "2", "0,02", "0,5", "мм"),
            ("Набор щупов", "№ 3", 12, "1", "0,5", "1", "мм"),
            ("Набор щупов", "№ 4", 12, "2", "0,1", "1", "мм"),
        ]),
        ("Нутромеры индикаторные", [
            ("Нутромер индикаторный", "НИ 18-50-1", 12, "1", "18", "50", "мм"),
            ("Нутромер индикаторный", "НИ 50-100-1", 12, "1", "50", "100", "мм"),
            ("Нутромер индикаторный", "НИ 100-160-1", 12, "1", "100", "160", "мм"),
            ("Нутромер индикаторный", "НИ 160-250-1", 12, "1", "160", "250", "мм"),
        ]),
        ("Меры длины концевые плоскопараллельные", [
            ("Набор мер длины концевых плоскопараллельных", "КМД № 1", 24, "2", "0,5", "100", "мм"),
            ("Набор мер длины концевых плоскопараллельных", "КМД № 2", 24, "3", "1", "100", "мм"),
            ("Набор мер длины концевых плоскопараллельных", "КМД № 3", 24, "2", "1,005", "100", "мм"),
        ]),
    ]),
    ("Измерения механических величин", [
        ("Динамометры", [
            ("Динамометр общего назначения", "ДПУ-0,5-2", 12, "2", "0,05", "0,5", "кН"),
            ("Динамометр общего назначения", "ДПУ-2-2", 12, "2", "0,2", "2", "кН"),
            ("Динамометр общего назначения", "ДПУ-10-2", 12, "2", "1", "10", "кН"),
            ("Динамометр электронный", "ДЭП3-1Д-10", 12, "0,5", "1", "10", "кН"),
        ]),
        ("Твердомеры", [
            ("Твердомер по Бринеллю", "ТШ-2М", 12, "", "8", "450", "HB"),
            ("Твердомер по Роквеллу", "ТК-2М", 12, "", "20", "70", "HRC"),
            ("Твердомер динамический портативный", "ТДМ-4", 12, "", "100", "450", "HB"),
        ]),
        ("Ключи моментные", [
            ("Ключ моментный", "КМШ-140", 12, "4", "20", "140", "Н·м"),
            ("Ключ моментный", "КМ-340", 12, "4", "60", "340", "Н·м"),
            ("Ключ моментный предельный", "КМП-1000", 12, "6", "200", "1000", "Н·м"),
        ]),
    ]),
    ("Измерения массы", [
        ("Весы неавтоматического действия", [
            ("Весы лабораторные электронные", "ВЛТЭ-510", 12, "II", "0,5", "510", "г"),
            ("Весы лабораторные электронные", "ВЛТЭ-1100", 12, "II", "0,5", "1100", "г"),
            ("Весы аналитические", "ВЛА-220", 12, "I", "0,01", "220", "г"),
            ("Весы настольные электронные", "ВН-15", 12, "III", "0,04", "15", "кг"),
            ("Весы платформенные", "ВП-150", 12, "III", "1", "150", "кг"),
            ("Весы платформенные", "ВП-600", 12, "III", "4", "600", "кг"),
            ("Весы крановые электронные", "ВКЭ-5000", 12, "III", "40", "5000", "кг"),
            ("Весы автомобильные электронные", "ВА-60", 12, "III", "0,4", "60", "т"),
            ("Весы автомобильные электронные", "ВА-80", 12, "III", "0,4", "80", "т"),
            ("Весы вагонные", "ВВЭ-150", 12, "III", "1", "150", "т"),
        ]),
        ("Гири и наборы гирь", [
            ("Набор гирь", "Г-2-210", 24, "F2", "0,001", "200", "г"),
            ("Набор гирь", "Г-4-1111", 24, "M1", "1", "1000", "г"),
            ("Гиря", "20 кг", 24, "M1", "", "20", "кг"),
            ("Гиря калибровочная", "", 24, "F1", "", "", ""),
        ]),
    ]),
    ("Измерения расхода, вместимости, уровня", [
        ("Счетчики воды", [
            ("Счетчик холодной воды крыльчатый", "СВК-15", 72, "В", "0,03", "3", "м3/ч"),
            ("Счетчик горячей воды крыльчатый", "СВК-20Г", 72, "В", "0,05", "5", "м3/ч"),
            ("Счетчик воды турбинный", "СТВ-50", 72, "А", "0,6", "30", "м3/ч"),
            ("Счетчик воды турбинный", "СТВ-100", 72, "А", "1,8", "120", "м3/ч"),
        ]),
        ("Расходомеры", [
            ("Расходомер электромагнитный", "ЭРСВ-410", 48, "1", "0,1", "20", "м3/ч"),
            ("Расходомер электромагнитный", "РЭМ-100", 48, "1", "1", "300", "м3/ч"),
            ("Расходомер-счетчик ультразвуковой", "УРСВ-522", 48, "1,5", "2", "600", "м3/ч"),
            ("Расходомер вихревой", "ВРС-80", 48, "1,5", "3", "150", "м3/ч"),
        ]),
        ("Уровнемеры", [
            ("Уровнемер радарный", "УР-203", 24, "0,1", "0", "20", "м"),
            ("Уровнемер буйковый", "УБ-ПВ", 24, "1,5", "0", "2", "м"),
            ("Сигнализатор уровня", "СУ-102", 24, "", "", "", ""),
        ]),
        ("Счетчики газа", [
            ("Счетчик газа мембранный", "СГК-G4", 96, "1,5", "0,04", "6", "м3/ч"),
            ("Счетчик газа ротационный", "СГ-16", 60, "1", "0,8", "25", "м3/ч"),
            ("Счетчик газа турбинный", "СГТ-100", 60, "1", "8", "160", "м3/ч"),
        ]),
    ]),
    ("Измерения давления, вакуумные измерения", [
        ("Манометры показывающие", pressure_gauges()),
        ("Манометры электроконтактные", [
            ("Манометр электроконтактный", "ДМ 2005Сг", 12, "1,5", "0", "1,6", "МПа"),
            ("Манометр электроконтактный", "ДМ 2005Сг", 12, "1,5", "0", "2,5", "МПа"),
            ("Манометр электроконтактный", "ЭКМ-1У", 12, "1,5", "0", "2,5", "МПа"),
            ("Манометр электроконтактный", "ЭКМ-1У", 12, "1,5", "0", "6", "МПа"),
            ("Манометр электроконтактный взрывозащищенный", "ДМ 2010Сг Ex", 12, "1,5", "0", "10", "МПа"),
        ]),
        ("Мановакуумметры и вакуумметры", [
            ("Мановакуумметр показывающий", "МВП-100", 12, "1,5", "-0,1", "0,5", "МПа"),
            ("Мановакуумметр показывающий", "МВП-100", 12, "1,5", "-0,1", "0,9", "МПа"),
            ("Мановакуумметр показывающий", "ТМВ-510", 12, "1,5", "-0,1", "1,5", "МПа"),
            ("Вакуумметр показывающий", "ВП-100", 12, "1,5", "-0,1", "0", "МПа"),
            ("Вакуумметр показывающий", "ДВ 02-100", 12, "2,5", "-0,1", "0", "МПа"),
        ]),
        ("Преобразователи давления измерительные", [
            ("Преобразователь давления измерительный", "ПД100-ДИ1,0", 24, "0,5", "0", "1", "МПа"),
            ("Преобразователь давления измерительный", "ПД100-ДИ2,5", 24, "0,5", "0", "2,5", "МПа"),
            ("Преобразователь давления измерительный", "МИДА-13П", 36, "0,25", "0", "6", "МПа"),
            ("Преобразователь разности давлений", "ДДМ-03-16", 36, "0,25", "0", "16", "кПа"),
            ("Преобразователь абсолютного давления", "ПДА-1,6", 36, "0,5", "0", "1,6", "МПа"),
        ]),
        ("Напоромеры и тягонапоромеры", [
            ("Напоромер мембранный", "НМП-52", 12, "2,5", "0", "40", "кПа"),
            ("Тягонапоромер мембранный", "ТНМП-52", 12, "2,5", "-2", "2", "кПа"),
            ("Тягомер мембранный", "ТМП-52", 12, "2,5", "-4", "0", "кПа"),
        ]),
        ("Манометры цифровые и грузопоршневые", [
            ("Манометр цифровой", "ДМ5002", 12, "0,25", "0", "6", "МПа"),
            ("Манометр цифровой прецизионный", "МО-05", 12, "0,15", "0", "60", "МПа"),
            ("Манометр грузопоршневой", "МП-60", 60, "0,02", "0,1", "6", "МПа"),
            ("Манометр грузопоршневой", "МП-600", 60, "0,05", "1", "60", "МПа"),
        ]),
    ]),
    ("Физико-химические измерения", [
        ("Газоанализаторы", [
            ("Газоанализатор горючих газов", "АНКАТ-7631", 12, "", "0", "50", "% НКПР"),
            ("Газоанализатор кислорода", "АКВТ-01", 12, "2,5", "0", "30", "% об."),
            ("Сигнализатор загазованности", "СТГ-1", 12, "", "5", "50", "% НКПР"),
            ("Газоанализатор многокомпонентный", "ГАМ-4", 12, "", "", "", ""),
        ]),
        ("pH-метры, иономеры, кондуктометры", [
            ("pH-метр лабораторный", "pH-150МИ", 12, "0,05", "-1", "14", "pH"),
            ("Иономер универсальный", "ИУ-4100", 12, "", "0", "14", "pH"),
            ("Кондуктометр лабораторный", "АКП-01", 12, "2", "0", "100", "мСм/см"),
            ("Кондуктометр-солемер", "КС-2М", 12, "2", "0", "20", "мСм/см"),
        ]),
        ("Влагомеры", [
            ("Влагомер древесины", "ВСКМ-12", 12, "", "4", "60", "%"),
            ("Влагомер сыпучих материалов", "ВСМ-2", 12, "", "1", "40", "%"),
            ("Анализатор влажности", "АВ-50", 12, "", "0", "100", "%"),
        ]),
    ]),
    ("Измерения температуры", [
        ("Термометры сопротивления", [
            ("Термометр сопротивления платиновый", "ТСП-8053", 24, "В", "-50", "200", "°C"),
            ("Термометр сопротивления платиновый", "ТСП-1088", 24, "А", "-50", "500", "°C"),
            ("Термометр сопротивления платиновый", "ТСП-9418", 24, "В", "0", "400", "°C"),
            ("Термометр сопротивления медный", "ТСМ-1088", 24, "В", "-50", "150", "°C"),
            ("Термометр сопротивления медный", "ТСМ-8006", 24, "С", "-50", "180", "°C"),
        ]),
        ("Преобразователи термоэлектрические", [
            ("Преобразователь термоэлектрический", "ТХА-9416", 12, "2", "0", "900", "°C"),
            ("Преобразователь термоэлектрический", "ТХА-1199", 12, "1", "-40", "1100", "°C"),
            ("Преобразователь термоэлектрический", "ТХК-0515", 12, "2", "-40", "600", "°C"),
            ("Преобразователь термоэлектрический", "ТПП-1378", 12, "1", "0", "1300", "°C"),
        ]),
        ("Термометры биметаллические", [
            ("Термометр биметаллический", "ТБ-1", 24, "1,5", "0", "120", "°C"),
            ("Термометр биметаллический", "ТБП-100", 24, "1,5", "0", "160", "°C"),
            ("Термометр биметаллический", "ТБП-63", 24, "2,5", "-30", "70", "°C"),
        ]),
        ("Термометры стеклянные жидкостные", [
            ("Термометр ртутный стеклянный лабораторный", "ТЛ-2", 36, "", "0", "100", "°C"),
            ("Термометр технический жидкостный", "ТТЖ-М", 36, "", "0", "160", "°C"),
            ("Термометр жидкостный для испытаний нефтепродуктов", "ТИН-5", 36, "", "-20", "300", "°C"),
        ]),
        ("Пирометры", [
            ("Пирометр инфракрасный", "ПИ-300", 12, "1", "-35", "650", "°C"),
            ("Пирометр инфракрасный", "ПИ-1200", 12, "1,5", "-20", "1200", "°C"),
            ("Пирометр спектрального отношения", "ПСО-2000", 12, "1", "600", "2000", "°C"),
        ]),
        ("Термогигрометры и психрометры", [
            ("Термогигрометр", "ИВА-6Н", 12, "", "0", "98", "%"),
            ("Гигрометр психрометрический", "ВИТ-1", 24, "", "20", "90", "%"),
            ("Гигрометр психрометрический", "ВИТ-2", 24, "", "20", "90", "%"),
        ]),
        ("Измерители-регуляторы температуры", [
            ("Измеритель-регулятор микропроцессорный", "ТРМ-1", 24, "0,5", "-50", "1300", "°C"),
            ("Измеритель-регулятор двухканальный", "2ТРМ0", 24, "0,5", "-50", "1300", "°C"),
            ("Регистратор многоканальный", "РМТ-59", 24, "0,25", "-200", "1800", "°C"),
        ]),
    ]),
    ("Измерения времени и частоты", [
        ("Секундомеры", [
            ("Секундомер механический", "СОСпр-2б-2", 24, "2", "0", "60", "мин"),
            ("Секундомер механический", "СОПпр-2а-3", 24, "3", "0", "30", "мин"),
            ("Секундомер электронный", "СЧЭ-01", 24, "", "0", "9,59", "ч"),
        ]),
        ("Частотомеры", [
            ("Частотомер электронно-счетный", "Ч3-63", 24, "", "0,1", "200", "МГц"),
            ("Частотомер электронно-счетный", "Ч3-85/3", 24, "", "0,001", "1000", "МГц"),
        ]),
        ("Тахометры", [
            ("Тахометр часовой", "ТЧ10-Р", 12, "1", "25", "10000", "об/мин"),
            ("Тахометр цифровой", "АТТ-6000", 12, "", "10", "99999", "об/мин"),
        ]),
    ]),
    ("Измерения электрических и магнитных величин", [
        ("Мультиметры цифровые", [
            ("Мультиметр цифровой", "APPA 107N", 12, "", "0", "1000", "В"),
            ("Мультиметр цифровой", "APPA 109N", 12, "", "0", "1000", "В"),
            ("Мультиметр цифровой", "M890G", 12, "", "0", "1000", "В"),
            ("Мультиметр цифровой", "UT-61E", 12, "", "0", "1000", "В"),
            ("Мультиметр цифровой прецизионный", "В7-78/1", 12, "0,0035", "0", "1000", "В"),
        ]),
        ("Амперметры", [
            ("Амперметр щитовой", "Э365", 24, "1,5", "0", "5", "А"),
            ("Амперметр щитовой", "Э8030", 24, "1,5", "0", "100", "А"),
            ("Амперметр постоянного тока", "М42300", 24, "1,5", "0", "10", "А"),
        ]),
        ("Вольтметры", [
            ("Вольтметр щитовой", "Э365-1", 24, "1,5", "0", "250", "В"),
            ("Вольтметр щитовой", "Э378", 24, "1,5", "0", "600", "В"),
            ("Вольтметр постоянного тока", "М42301", 24, "1,5", "0", "75", "мВ"),
        ]),
        ("Мегаомметры", [
            ("Мегаомметр", "ЭСО202/2-Г", 12, "15", "0", "10000", "МОм"),
            ("Мегаомметр цифровой", "Ф4102/1-1М", 12, "1,5", "0", "10000", "МОм"),
            ("Мегаомметр цифровой", "Е6-32", 12, "", "0", "100", "ГОм"),
        ]),
        ("Клещи токоизмерительные", [
            ("Клещи электроизмерительные", "Ц4505", 12, "4", "0", "500", "А"),
            ("Клещи токоизмерительные цифровые", "АТК-2103", 12, "", "0", "1000", "А"),
            ("Клещи токоизмерительные цифровые", "UT-203", 12, "", "0", "400", "А"),
        ]),
        ("Счетчики электрической энергии", [
            ("Счетчик электрической энергии трехфазный", "СЭТ-4ТМ.03М", 144, "0,5S", "", "", ""),
            ("Счетчик электрической энергии трехфазный", "ПСЧ-4ТМ.05М", 144, "0,5S", "", "", ""),
            ("Счетчик электрической энергии однофазный", "СО-505", 192, "1", "", "", ""),
        ]),
        ("Трансформаторы тока", [
            ("Трансформатор тока", "ТОЛ-10", 96, "0,5S", "", "600/5", "А"),
            ("Трансформатор тока", "ТШП-0,66", 96, "0,5", "", "1000/5", "А"),
            ("Трансформатор тока", "ТПЛ-10", 96, "0,5", "", "300/5", "А"),
        ]),
        ("Калибраторы и измерители сопротивления", [
            ("Калибратор-измеритель унифицированных сигналов", "ИКСУ-2012", 12, "0,02", "0", "25", "мА"),
            ("Калибратор процессов многофункциональный", "КИСС-03", 12, "0,015", "-10", "100", "мВ"),
            ("Измеритель сопротивления заземления", "ИС-10", 12, "", "0", "2000", "Ом"),
            ("Измеритель параметров электробезопасности", "MRP-200", 12, "", "", "", ""),
        ]),
    ]),
    ("Виброакустические измерения", [
        ("Шумомеры", [
            ("Шумомер интегрирующий", "ШИ-110А", 12, "1", "22", "139", "дБ"),
            ("Шумомер", "ШМ-1", 12, "2", "30", "130", "дБ"),
        ]),
        ("Виброметры", [
            ("Виброметр", "ВВМ-311", 12, "", "0,1", "100", "мм/с"),
            ("Виброметр портативный", "ВК-5", 12, "", "0,1", "200", "мм/с"),
            ("Аппаратура контроля вибрации", "ИВ-Д-ПФ", 24, "", "0", "20", "мм/с"),
        ]),
    ]),
    ("Оптические и оптико-физические измерения", [
        ("Люксметры", [
            ("Люксметр", "Ю116", 12, "", "5", "100000", "лк"),
            ("Люксметр-пульсметр", "ЛП-31", 12, "", "10", "200000", "лк"),
        ]),
        ("Рефрактометры", [
            ("Рефрактометр лабораторный", "ИРФ-454 Б2М", 12, "", "1,2", "1,7", "nD"),
        ]),
    ]),
]

MAINTENANCE_TYPES = [
    "Обеспечение безопасных условий и охраны труда",
    "Осуществление деятельности в области охраны окружающей среды",
    "Учет количества энергетических ресурсов",
    "Осуществление торговли и товарообменных операций",
    "Выполнение работ по обеспечению промышленной безопасности",
    "Вне сферы ГРОЕИ",
]
SERVICE_PLACES = [
    "Лаборатория давления",            # 0
    "Лаборатория температуры",         # 1
    "Лаборатория геометрии",           # 2
    "Лаборатория электроизмерений",    # 3
    "Лаборатория массы",               # 4
    "Выездная поверка",                # 5
    "ЦСМ",                             # 6
    "Ремонтный участок КИПиА",         # 7
]
SI_CATEGORIES = ["Рабочее СИ", "Эталон", "Индикатор", "Резервное СИ"]
CLIENT_BRANCHES = [
    "Цех № 1 (прокатный)",
    "Цех № 2 (трубоэлектросварочный)",
    "Энергослужба",
    "Центральная заводская лаборатория",
    "Отдел технического контроля",
    "Цех водоснабжения и канализации",
]
SERVICES = ["Поверка", "Калибровка", "Аттестация", "Ремонт", "Юстировка"]

# Where each kind of measurement is usually taken (index into SERVICE_PLACES).
HOME_PLACE = {0: 2, 1: 2, 2: 4, 3: 6, 4: 0, 5: 6, 6: 1, 7: 3, 8: 3, 9: 6, 10: 6}
# Sphere the instruments of a kind usually fall into (index into MAINTENANCE_TYPES).
SPHERES = {
    0: [(0, 3), (5, 6)], 1: [(0, 3), (4, 2), (5, 3)], 2: [(3, 5), (0, 1), (5, 3)],
    3: [(2, 6), (1, 2), (5, 2)], 4: [(4, 5), (0, 4), (5, 3)], 5: [(1, 4), (0, 4), (5, 1)],
    6: [(4, 3), (0, 2), (5, 4)], 7: [(0, 2), (5, 3)], 8: [(2, 3), (0, 4), (4, 2), (5, 3)],
    9: [(0, 6), (5, 1)], 10: [(0, 5), (5, 2)],
}
SCHEDULE_NOTES = [
    "Поверка на месте эксплуатации",
    "Совместить с ППР",
    "Доставка силами цеха",
    "Требуется демонтаж с оборудования",
    "Предоставить паспорт и свидетельство о последней поверке",
    "После ремонта",
    "Согласовать дату с энергослужбой",
    "Срок по свидетельству о поверке",
    "Остановка агрегата в июле",
]
# Preferred upper limits, to replace a catalogue upper limit that the user adjusted.
SERIES = ["1", "1,6", "2,5", "4", "6", "10", "16", "25", "40", "60", "100", "160", "250", "400", "600", "1000",
          "1600", "2500", "4000", "6000", "10000"]
SERIAL_NOTES = ["в ремонте", "резерв цеха", "на консервации", "уст. на насосе Н-3", "после замены",
                "уст. на котле № 2", "передан из ЦЗЛ"]


def serial(rng, style, base, j):
    n = base + j
    if style == 0:
        return "%07d" % (n % 10_000_000)
    if style == 1:
        return "%s-%04d" % ("АБВГДЕКМ"[base % 8], n % 10_000)
    if style == 2:
        return "SN%02d-%04d" % (base % 23 + 10, n % 10_000)
    if style == 3:
        return "%d/%04d" % (base % 24 + 1, n % 10_000)
    return "%d%06d" % (2015 + base % 10, n % 1_000_000)


def month_back(year, month, months):
    k = year * 12 + (month - 1) - months
    return k // 12, k % 12 + 1


def set_due_states(rows):
    """Most rows fall due in their month; a few in each other state, so the grid's marks show.

    Deterministic (no random numbers), so the rest of the folder stays as it was drawn."""
    def last_for(due_year, due_month, period, day):
        y, m = month_back(due_year, due_month, period)
        return datetime.date(y, m, day).strftime("%d.%m.%Y")

    not_due = 0
    for i, r in enumerate(rows):
        month, period = r["month"], r["period"]
        day = i * 7 % 28 + 1
        if r["last"] is None:                                   # no date drawn: a few stay without
            r["last"] = "" if i % 13 == 5 else last_for(YEAR, month or 6, period, day)
        elif i % 70 == 7:                                       # due last October: overdue
            r["last"] = last_for(YEAR - 1, 10, period, day)
        elif i % 70 == 30:                                      # due in another month of the year
            r["last"] = last_for(YEAR, month + 2 if 1 <= month <= 10 else 8, period, day)
        elif period >= 24 and i % 5 == 2 and not_due < 6:      # due only next year
            r["last"] = last_for(YEAR + 1, month or 6, period, day)
            not_due += 1


# Verification records of some units (verifications.txt): drawn with a generator of their own
# after the rest, so the ten other files stay exactly as they were drawn before records existed.
RECORD_SEED = 0x7AB0_2027_5EC0_0002
CERT_OFFICES = ["ГСХ", "ВЯ", "ЕЖБ", "АМ", "ТЮ"]
RECORD_NOTES = ["Поверка в ЦСМ", "Поверено на месте эксплуатации", "Знак поверки на корпусе",
                "Свидетельство в паспорте СИ", "Поверка после ремонта"]


def parse_date(text):
    return datetime.datetime.strptime(text, "%d.%m.%Y").date()


def add_months(d, months):
    k = d.year * 12 + (d.month - 1) + months
    y, m = k // 12, k % 12 + 1
    last = (datetime.date(y + (m == 12), m % 12 + 1, 1) - datetime.timedelta(days=1)).day
    return datetime.date(y, m, min(d.day, last))


def certificate(rng, d):
    return "С-%s/%s/%09d" % (rng.pick(CERT_OFFICES), d.strftime("%d-%m-%Y"), rng.below(10 ** 9))


def draw_records(rows):
    """Records for the units of about one row in six: the verification on the row's last date with
    its certificate, often the one before it too; a few units found unfit, one withdrawn, a few
    with a certificate shorter than the interval (so their rows fall due earlier)."""
    rng = Rng(RECORD_SEED)
    out = []
    fmt = lambda d: d.strftime("%d.%m.%Y")
    picked = 0
    for i, r in enumerate(rows):
        if not r["serials"] or not r["last"] or rng.below(6) != 0:
            continue
        picked += 1
        last = parse_date(r["last"])
        period = r["period"] or 12
        for j, (sn, _) in enumerate(r["serials"]):
            key = (r["branch"], r["sphere"], r["place"], r["iid"], r["month"], r["service"], r["sicat"], sn)
            if rng.chance(40):                                   # the verification before, with its certificate
                before = add_months(last, -period)
                out.append(key + (fmt(before), certificate(rng, before),
                                  fmt(add_months(before, period) - datetime.timedelta(days=1)), "годен", ""))
            result, until, note = "годен", add_months(last, period) - datetime.timedelta(days=1), ""
            day = last
            if picked % 16 == 4 and j == 0:                      # found unfit at its last verification
                result, until, note = "не годен", None, "Извещение о непригодности, направлен в ремонт"
            elif picked % 23 == 11 and j == 0:                   # taken out of service
                result, until, note = "изъят", None, "Списан"
            elif picked % 12 == 2 and j == 0 and period >= 12:   # a certificate for half the interval
                until = add_months(last, period // 2) - datetime.timedelta(days=1)
                note = "Сокращённый межповерочный интервал"
            elif rng.chance(12):
                note = rng.pick(RECORD_NOTES)
            number = "" if result == "изъят" else certificate(rng, day)
            if result == "не годен":
                number = "И-%s/%s/%06d" % (rng.pick(CERT_OFFICES), day.strftime("%d-%m-%Y"), rng.below(10 ** 6))
            out.append(key + (fmt(day), number, fmt(until) if until else "", result, note))
    return out


def build():
    rng = Rng(SEED)
    kinds, groups, instruments = [], [], []
    for number, (kind_name, group_list) in enumerate(CATALOGUE, 1):
        kid = rng.guid()
        kinds.append((kid, number, kind_name))
        for group_name, items in group_list:
            gid = rng.guid()
            groups.append((kid, gid, group_name, number - 1))
            for item in items:
                instruments.append((gid, rng.guid()) + tuple(item) + (number - 1,))
    spheres = [(rng.guid(), n) for n in MAINTENANCE_TYPES]
    places = [(rng.guid(), n) for n in SERVICE_PLACES]
    sicats = [(rng.guid(), n) for n in SI_CATEGORIES]
    branches = [(rng.guid(), n) for n in CLIENT_BRANCHES]
    services = [(rng.guid(), n) for n in SERVICES]

    # Popular instruments appear in several branches and months, rare ones once or not at all.
    weight = [rng.weighted([(1, 5), (2, 3), (4, 2), (8, 1)]) for _ in instruments]
    pool = [i for i, w in enumerate(weight) for _ in range(w)]

    rows, keys = [], set()
    while len(rows) < SCHEDULE_ROWS:
        ii = rng.pick(pool)
        gid, iid, name, model, period, cls, low, high, unit, kind = instruments[ii]
        branch = "" if rng.chance(1) else rng.pick(branches)[0]
        month = 0 if rng.chance(1) else rng.below(12) + 1
        sphere = spheres[rng.weighted(SPHERES[kind])][0]
        sicat_i = rng.weighted([(0, 88), (1, 4), (2, 5), (3, 3)])
        sicat = sicats[sicat_i][0]
        if sphere == spheres[5][0]:
            service_i = rng.weighted([(1, 8), (4, 1), (3, 1)])
        else:
            service_i = rng.weighted([(0, 20), (2, 1)]) if sicat_i == 1 else 0
        place_i = rng.weighted([(HOME_PLACE[kind], 14), (5, 2), (6, 2), (7, 1)])
        if service_i == 3:
            place_i = 7
        key = (branch, iid, month, sphere, sicat, services[service_i][0], places[place_i][0])
        if key in keys:
            continue
        keys.add(key)

        count = rng.weighted([(1, 30), (2, 22), (3, 12), (4, 8), (5, 5), (6, 4), (8, 3), (10, 2), (15, 1), (20, 1)])
        nser = count if rng.chance(75) else rng.below(count + 1)
        defective = "" if rng.chance(88) else str(rng.below(4))
        last = None  # no date drawn: set_due_states() gives one, or leaves the row without
        if rng.chance(85):
            y, m = month_back(YEAR, month or 6, period)
            while datetime.date(y, m, 1) > LAST_DATE_LIMIT:
                y, m = month_back(y, m, period)
            last_day = datetime.date(y, m, rng.below(28) + 1)
            last = last_day.strftime("%d.%m.%Y")
        note = rng.pick(SCHEDULE_NOTES) if rng.chance(12) else ""
        custom = [model, cls, low, high]
        if rng.chance(4):   # the user adjusted a copied value
            f = rng.below(4)
            if custom[f]:
                custom[f] = {0: model + "М" if model[-1].isdigit() else model, 1: "2,5" if cls != "2,5" else "1,5", 2: "0" if low != "0" else "1",
                             3: next((v for v in SERIES if float(v.replace(",", ".")) > float(high.replace(",", "."))),
                                     high) if high.replace(",", "").isdigit() else high}[f]
        style = rng.weighted([(0, 5), (1, 2), (2, 1 if kind == 8 else 0), (3, 1), (4, 2)])
        base = rng.below(900_000) + 10_000
        step = rng.below(3) + 1
        serials = []
        for j in range(nser):
            sn_note = rng.pick(SERIAL_NOTES) if rng.chance(6) else ""
            if rng.chance(10):
                sn_note = "инв. № %d" % (rng.below(90000) + 10000)
            serials.append((serial(rng, style, base, j * step), sn_note))
        rows.append({
            "kind": kinds[kind][0], "branch": branch, "iid": iid, "month": month,
            "sphere": sphere, "place": places[place_i][0], "sicat": sicat,
            "service": services[service_i][0], "count": count, "defective": defective,
            "last": last, "period": period, "note": note, "custom": custom, "serials": serials,
            "order": (CLIENT_BRANCHES.index(next(n for g, n in branches if g == branch)) if branch else 99,
                      month, ii),
        })

    rows.sort(key=lambda r: (r["kind"], r["order"]))
    set_due_states(rows)
    return kinds, groups, instruments, spheres, places, sicats, branches, services, rows


def write(path, header, records):
    lines = ["".join(v + "|" for v in header)]
    for rec in records:
        lines.append("".join(str(v) + "|" for v in rec))
    data = ("\n".join(lines) + "\n").encode("cp1251")
    with open(path, "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo")
    os.makedirs(out, exist_ok=True)
    kinds, groups, instruments, spheres, places, sicats, branches, services, rows = build()
    p = lambda name: os.path.join(out, name)
    write(p("measure_types.txt"), ["measure_type_id", "measure_number", "measure_type_name"], kinds)
    write(p("instrument_categories.txt"), ["measure_type_id", "instrument_category_id", "instrument_category_name"],
          [g[:3] for g in groups])
    write(p("instruments.txt"), ["instrument_category_id", "instrument_id", "instrument_name", "instrument_model",
                                 "check_period", "precision_class", "low_range", "high_range", "unit"],
          [i[:9] for i in instruments])
    write(p("maintenance_types.txt"), ["maintenance_type_id", "maintenance_type_name"], spheres)
    write(p("service_places.txt"), ["service_place_id", "service_place_name"], places)
    write(p("si_categories.txt"), ["si_category_id", "si_category_name"], sicats)
    write(p("clients_branchs.txt"), ["client_branch_id", "client_branch_name"], branches)
    write(p("services.txt"), ["service_name", "service_id"], [(n, g) for g, n in services])
    write(p("schedule.txt"), ["maintenance_type_id", "service_place_id", "client_branch_id", "instrument_id",
                              "schedule_month", "schedule_year", "count_perfect", "count_defective",
                              "si_category_id", "service_id", "mt_id", "verification_last_date", "notes",
                              "vendor_numbers", "CustomInstrumentModel", "CustomPrecisionClass",
                              "CustomLowRange", "CustomHighRange"],
          [(r["sphere"], r["place"], r["branch"], r["iid"], r["month"], YEAR, r["count"], r["defective"],
            r["sicat"], r["service"], r["kind"], r["last"], r["note"], "") + tuple(r["custom"]) for r in rows])
    write(p("vendor_numbers.txt"), ["client_branch_id", "maintenance_type_id", "service_place_id", "instrument_id",
                                    "schedule_month", "service_id", "si_category_id", "vendor_number", "notes"],
          [(r["branch"], r["sphere"], r["place"], r["iid"], r["month"], r["service"], r["sicat"], sn, note)
           for r in rows for sn, note in r["serials"]])
    records = draw_records(rows)
    write(p("verifications.txt"), ["client_branch_id", "maintenance_type_id", "service_place_id", "instrument_id",
                                   "schedule_month", "service_id", "si_category_id", "vendor_number",
                                   "verification_date", "certificate_number", "valid_until", "result", "notes"],
          records)
    with open(p("config.ini"), "wb") as f:
        f.write(("[info]\r\nyear=%d\r\nclient=%s\r\n" % (YEAR, CLIENT)).encode("cp1251"))
    print("%s: %d kinds, %d groups, %d instruments, %d schedule rows, %d serial numbers, %d verification records"
          % (out, len(kinds), len(groups), len(instruments), len(rows), sum(len(r["serials"]) for r in rows),
             len(records)))


if __name__ == "__main__":
    main()
