#!/usr/bin/python3
"""Writes a synthetic program folder for the statistics benchmark.

    make_program_folder.py OUT_DIR [--teachers N] [--interviews K] [--blocks B] [--seed S]

OUT_DIR/Files/DefaultSettings.xml holds a methodology of B blocks (eight
main blocks, indicators and topics with Russian texts, some topics
inactive); OUT_DIR/Files/AnalysisData.xml registers N teachers; and
OUT_DIR/Files/results/<id>.xml is each teacher's copy: the template with the
personal data and K interviews (sometimes one more or one less), every
interview reaching every block with marked indicators, an assessment and
chosen topics with their plan. The last interview of about one teacher in
five is still open. The output depends only on the arguments.
"""

import argparse
import os
import random
from xml.sax.saxutils import escape

WORDS = ("планирует организует оценивает использует проектирует учитывает применяет формирует "
         "обучающихся урока занятий деятельности результатов средств технологий контроля "
         "методов заданий программы развития условий обучения воспитания работы группы "
         "индивидуальные цифровые образовательные современные предметные метапредметные").split()


def phrase(rng, words):
    return " ".join(rng.choice(WORDS) for _ in range(words)).capitalize()


def methodology(rng, blocks):
    """The blocks as (id, main block, number, name, questions, topics)."""
    result = []
    mains = 8
    per_main = max(1, (blocks + mains - 1) // mains)
    for b in range(1, blocks + 1):
        main = (b - 1) // per_main + 1
        questions = [(q, 1 if rng.random() > 0.1 else 0, phrase(rng, 12)) for q in range(1, 7)]
        topics = [(t, 1 if rng.random() > 0.15 else 0, rng.choice((16, 18, 24, 36, 72)), phrase(rng, 10))
                  for t in range(1, 6)]
        result.append((b, f"Трудовая функция {main}. {phrase(rng, 4)}" if b % per_main == 1 or per_main == 1
                       else None, f"{main}.{(b - 1) % per_main + 1}", phrase(rng, 7), questions, topics))
    # Consecutive blocks of one main block carry the same title.
    title = ""
    fixed = []
    for b in result:
        if b[1] is not None:
            title = b[1]
        fixed.append((b[0], title) + b[2:])
    return fixed


def template_text(blocks, interviews_xml="", personal="", max_id=0):
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n<settings>\n']
    out.append(f"  <personal_info>{personal}</personal_info>\n")
    out.append("  <system_info>\n    <print_template>plan_template.docx</print_template>\n  </system_info>\n")
    out.append("  <notes>\n    <education_forms>\n")
    for i, f in enumerate(("Курсы повышения квалификации", "Семинар", "Вебинар", "Стажировка", "Самообразование"), 1):
        out.append(f'      <form id="{i}">{f}</form>\n')
    out.append("    </education_forms>\n    <result_forms>\n")
    for i, f in enumerate(("Удостоверение", "Сертификат", "Открытый урок", "Методическая разработка"), 1):
        out.append(f'      <form id="{i}">{f}</form>\n')
    out.append("    </result_forms>\n  </notes>\n  <question_blocks>\n")
    for bid, main, number, name, questions, topics in blocks:
        out.append(f'    <block id="{bid}" main_block="{escape(main)}">\n')
        out.append(f"      <nomer_block>{number}</nomer_block>\n      <name_block>{escape(name)}</name_block>\n")
        out.append("      <questions>\n")
        for qid, active, text in questions:
            out.append(f'        <question id="{qid}" active="{active}">\n'
                       f"          <name_question>{escape(text)}</name_question>\n        </question>\n")
        out.append("      </questions>\n      <temas>\n")
        for tid, active, hours, text in topics:
            out.append(f'        <tema id="{tid}" active="{active}">\n          <hours_tema>{hours}</hours_tema>\n'
                       f"          <name_tema>{escape(text)}</name_tema>\n        </tema>\n")
        out.append("      </temas>\n    </block>\n")
    out.append(f'  </question_blocks>\n  <results max_id="{max_id}">{interviews_xml}</results>\n</settings>\n')
    return "".join(out)


def interview_xml(rng, rid, date, finished, blocks):
    out = [f'\n    <result id="{rid}" date="{date}" upload_is="0" end_is="{1 if finished else 0}">\n'
           "      <result_blocks>\n"]
    reached = blocks if finished else blocks[:rng.randint(1, len(blocks))]
    for bid, _main, _number, _name, questions, topics in reached:
        out.append(f'        <result_block id="{bid}">\n          <result_index>{rng.choice((-1, 0, 0, 1, 1, 2))}'
                   "</result_index>\n          <result_questions>")
        for qid, active, _text in questions:
            if active and rng.random() < 0.5:
                out.append(f'<result_question id="{qid}"/>')
        out.append("</result_questions>\n          <result_temas>\n")
        for tid, _active, hours, text in topics:
            if rng.random() < 0.3:
                out.append(f'            <result_tema id="{tid}">\n              <name>{escape(text)}</name>\n'
                           f"              <hours>{hours}</hours>\n              <edu_forms>01001</edu_forms>\n"
                           f"              <rez_forms>1000</rez_forms>\n"
                           f"              <plan_year>{rng.choice((2025, 2026, 2027))}</plan_year>\n"
                           "              <comments/>\n            </result_tema>\n")
        out.append("          </result_temas>\n        </result_block>\n")
    out.append("      </result_blocks>\n    </result>")
    return "".join(out)


LASTNAMES = "Смирнова Иванов Кузнецова Попов Васильева Петров Соколова Михайлов Новикова Фёдоров".split()
FIRSTNAMES = "Анна Иван Мария Пётр Ольга Сергей Елена Андрей Наталья Алексей".split()
FATHERNAMES = "Павловна Иванович Сергеевна Петрович Андреевна Алексеевич".split()
SUBJECTS = ("Математика", "Русский язык", "Физика", "История", "Биология", "Начальные классы",
            "Английский язык", "Информатика")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--teachers", type=int, default=2000)
    parser.add_argument("--interviews", type=int, default=4)
    parser.add_argument("--blocks", type=int, default=40)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    blocks = methodology(rng, args.blocks)
    files = os.path.join(args.out, "Files")
    results = os.path.join(files, "results")
    os.makedirs(results, exist_ok=True)
    with open(os.path.join(files, "DefaultSettings.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write(template_text(blocks))

    register = ['<?xml version="1.0" encoding="UTF-8"?>\n<analysis>\n'
                f'  <teachers max_id="{args.teachers}">\n']
    for tid in range(1, args.teachers + 1):
        last, first, father = rng.choice(LASTNAMES), rng.choice(FIRSTNAMES), rng.choice(FATHERNAMES)
        school = str(rng.randint(1, 60))
        subject = rng.choice(SUBJECTS)
        count = max(1, args.interviews + rng.choice((-1, 0, 0, 1)))
        open_last = rng.random() < 0.2 and count > 1
        interviews = []
        dates = []
        for rid in range(1, count + 1):
            date = f"{rng.randint(1, 28):02d}.{rng.randint(1, 12):02d}.{2019 + rid}"
            finished = not (open_last and rid == count)
            interviews.append(interview_xml(rng, rid, date, finished, blocks))
            if finished:
                dates.append((rid, date))
        personal = (f"<lastname>{last}</lastname><firstname>{first}</firstname><fathername>{father}</fathername>"
                    f"<discipline>{subject}</discipline><date_now>01.09.2024</date_now>"
                    f"<date_next>01.09.2029</date_next><number_school>{school}</number_school>"
                    f"<areaname>Центральный</areaname><telephone/><email/><personal_data>1</personal_data>")
        with open(os.path.join(results, f"{tid}.xml"), "w", encoding="utf-8", newline="\n") as f:
            f.write(template_text(blocks, "".join(interviews) + "\n  ", personal, count))
        register.append(f'    <teacher id="{tid}">\n      <lastname>{last}</lastname>\n'
                        f"      <firstname>{first}</firstname>\n      <fathername>{father}</fathername>\n"
                        f"      <discipline>{subject}</discipline>\n      <number_school>{school}</number_school>\n"
                        f'      <results max_id="{count}">')
        for rid, date in dates:
            register.append(f'<result_date id="{rid}">{date}</result_date>')
        register.append("</results>\n    </teacher>\n")
    register.append("  </teachers>\n</analysis>\n")
    with open(os.path.join(files, "AnalysisData.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(register))


if __name__ == "__main__":
    main()
