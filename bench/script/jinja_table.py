#!/usr/bin/env python3
"""The Python baseline of the 1,000-row table benchmark: the same table
rendered by Jinja2 (autoescaping on, as our pages escape embedded values),
the template compiled once. Prints the seconds of the best of N renders.
With a parameter count the values are that many request parameters,
field0, field1, ..., as our side has them.

    bench/script/jinja_table.py [renders] [parameters]

With --cgi it is instead a whole CGI request, as bench/request_bench.py
starts qv: the parameters are read from the form body on standard input
(the first of a repeated name wins, as in our pages), the template is
compiled and the table written after a header.

    bench/script/jinja_table.py --cgi
"""
import os
import sys
import time
import urllib.parse

import jinja2

TEMPLATE = ("<table>\n{% for i in range(1, 1001) %}"
            "<tr><td>{{ i }}</td><td>{{ field1 }}</td><td>{{ field2 }}</td></tr>\n"
            "{% endfor %}</table>\n")


def serve_cgi():
    length = int(os.environ.get("CONTENT_LENGTH") or 0)
    body = sys.stdin.buffer.read(length).decode("utf-8", "replace")
    values = {}
    for name, value in urllib.parse.parse_qsl(body, keep_blank_values=True):
        values.setdefault(name.lower(), value)
    page = jinja2.Environment(autoescape=True).from_string(TEMPLATE).render(**values)
    sys.stdout.write("Content-Type: text/html; charset=utf-8\r\n\r\n")
    sys.stdout.write(page)


def main():
    if sys.argv[1:2] == ["--cgi"]:
        serve_cgi()
        return
    renders = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    template = jinja2.Environment(autoescape=True).from_string(TEMPLATE)
    if len(sys.argv) > 2:
        values = {f"field{i}": "value & <text>" for i in range(int(sys.argv[2]))}
    else:
        values = {"field1": "value & <text>", "field2": "value & <text>"}
    best = None
    for _ in range(renders):
        start = time.perf_counter()
        template.render(**values)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    print(f"{best:.9f}")


if __name__ == "__main__":
    main()
