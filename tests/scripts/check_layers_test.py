#!/usr/bin/env python3
"""scripts/check-layers on small trees written by each case: which include
edges it reports (by file:line) and its exit status."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")

LAYERS = """# lowest first
1 foundation
2 ui
3 net
6 social fx
"""

# A tree that keeps every rule: each target's folder, type and links.
TARGETS = {
    "engine_core": ("engine/core", "STATIC_LIBRARY", []),
    "engine_http": ("engine/http", "STATIC_LIBRARY", ["engine_core"]),
    "game_foundation": ("game/foundation", "STATIC_LIBRARY", ["engine_core"]),
    "game_ui": ("game/ui", "STATIC_LIBRARY", ["game_foundation", "engine_core"]),
    "game_net": ("game/net", "STATIC_LIBRARY", ["game_ui", "game_foundation", "engine_http"]),
    "game_social": ("game/social", "STATIC_LIBRARY", ["game_net"]),
    "game_fx": ("game/fx", "STATIC_LIBRARY", ["game_foundation"]),
    "backend_web": ("backend/web", "STATIC_LIBRARY", ["engine_core"]),
    "client_app": ("apps/client", "STATIC_LIBRARY", ["game_net", "backend_web"]),
    "client": ("apps/client", "EXECUTABLE", ["client_app"]),
}
SOURCES = {"apps/client/main.cpp": "client"}

FILES = {
    "engine/core/log.h": "#pragma once\n#include <string>\n",
    "engine/http/transfer.h": '#pragma once\n#include "engine/core/log.h"\n',
    "game/foundation/utils.h": '#pragma once\n#include "engine/core/log.h"\n#include <vector>\n',
    "game/ui/popup.h": '#pragma once\n#include "game/foundation/utils.h"\n',
    "game/net/ajax.cpp": ('#include "game/net/ajax.h"\n\n#include "engine/http/transfer.h"\n'
                          '#include "game/ui/popup.h"\n'),
    "game/net/ajax.h": '#pragma once\n#include "game/foundation/utils.h"\n',
    "game/social/clan.cpp": '#include "game/net/ajax.h"\n',
    "game/fx/spark.h": '#pragma once\n#include "game/foundation/utils.h"\n',
    "backend/web/server.h": '#pragma once\n#include "engine/core/log.h"\n',
    "apps/client/client_app.h": '#pragma once\n#include "game/net/ajax.h"\n#include "backend/web/server.h"\n',
    "apps/client/main.cpp": '#include "apps/client/client_app.h"\n',
    "tests/game/net/ajax_test.cpp": '#include "backend/web/server.h"\n#include "game/net/ajax.h"\n',
}


def write_tree(root, files, targets, sources, layers):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
    with open(os.path.join(root, "game", "LAYERS"), "w", encoding="utf-8") as f:
        f.write(layers)
    lines = []
    for name, (folder, kind, links) in targets.items():
        lines.append(f"target {name} {kind} {folder}")
        lines += [f"link {name} {dep}" for dep in links]
    lines += [f"source {target} {path}" for path, target in sources.items()]
    graph = os.path.join(root, "target-graph.txt")
    with open(graph, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return graph


def run_checker(files=None, targets=None, sources=None, layers=LAYERS):
    with tempfile.TemporaryDirectory() as root:
        graph = write_tree(root, {**FILES, **(files or {})}, {**TARGETS, **(targets or {})},
                           {**SOURCES, **(sources or {})}, layers)
        done = subprocess.run([sys.executable, CHECKER, "--root", root, "--graph", graph],
                              capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        self.assertEqual(run_checker(), (0, []))

    def test_each_bad_edge_is_reported_at_its_line(self):
        # name, changed files, changed targets, the reported line's start and a word of its reason
        cases = [
            ("a lower layer includes an upper one",
             {"game/foundation/utils.cpp": '#include "game/foundation/utils.h"\n#include "game/ui/popup.h"\n'},
             {}, "game/foundation/utils.cpp:2: game/ui/popup.h", "layer 1 (game/foundation) includes layer 2"),
            ("a same-layer sibling it does not link",
             {"game/social/clan.h": '#pragma once\n#include "game/fx/spark.h"\n'},
             {}, "game/social/clan.h:2: game/fx/spark.h", "share layer 6"),
            ("a lower layer's header it does not link directly",
             {"game/social/chat.cpp": '// chat\n#include "game/foundation/utils.h"\n'},
             {}, "game/social/chat.cpp:2: game/foundation/utils.h", "game_social does not link game_foundation"),
            ("an engine folder it does not link",
             {"game/fx/spark.cpp": '#include "engine/http/transfer.h"\n'},
             {}, "game/fx/spark.cpp:1: engine/http/transfer.h", "game_fx does not link engine_http"),
            ("the engine includes the game",
             {"engine/core/log.cpp": '#include "engine/core/log.h"\n#include "game/net/ajax.h"\n'},
             {}, "engine/core/log.cpp:2: game/net/ajax.h", "engine/ never includes game/"),
            ("the engine includes the backend",
             {"engine/http/transfer.cpp": ' #  include "backend/web/server.h"\n'},
             {}, "engine/http/transfer.cpp:1: backend/web/server.h", "engine/ never includes backend/"),
            ("the game includes the backend",
             {"game/net/fake.cpp": '#include "backend/web/server.h"\n'},
             {}, "game/net/fake.cpp:1: backend/web/server.h", "game/ never includes backend/"),
            ("a library includes a test helper",
             {"game/ui/popup.cpp": '#include "tests/support/fresh_engine.h"\n'},
             {}, "game/ui/popup.cpp:1: tests/support/fresh_engine.h", "game/ never includes tests/"),
            ("a folder missing from the table",
             {"game/shop/shop.cpp": '#include "game/foundation/utils.h"\n'},
             {"game_shop": ("game/shop", "STATIC_LIBRARY", ["game_foundation"])},
             "game/shop/shop.cpp: game/shop is in no layer", "no layer"),
            ("a header of a folder without a target",
             {"game/net/use.cpp": '#include "engine/stray/thing.h"\n', "engine/stray/thing.h": "#pragma once\n"},
             {}, "game/net/use.cpp:1: engine/stray/thing.h", "belongs to no CMake target"),
            ("the program includes what only its library links",
             {"apps/client/main.cpp": '#include "apps/client/client_app.h"\n#include "game/net/ajax.h"\n'},
             {}, "apps/client/main.cpp:2: game/net/ajax.h", "client does not link game_net"),
        ]
        for name, files, targets, where, reason in cases:
            with self.subTest(name):
                status, lines = run_checker(files, targets)
                self.assertEqual(status, 1)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(where), lines[0])
                self.assertIn(reason, lines[0])

    def test_a_link_against_the_areas_is_reported_without_any_include(self):
        status, lines = run_checker(
            targets={"game_net": ("game/net", "STATIC_LIBRARY", ["game_ui", "game_foundation", "engine_http",
                                                                 "backend_web"]),
                     "engine_http": ("engine/http", "STATIC_LIBRARY", ["engine_core", "game_fx"])})
        self.assertEqual(status, 1)
        self.assertEqual(lines, ["engine_http links game_fx: engine/ never links game/",
                                 "game_net links backend_web: game/ never links backend/"])

    def test_a_link_to_a_higher_layer_is_reported_without_any_include(self):
        status, lines = run_checker(
            targets={"game_ui": ("game/ui", "STATIC_LIBRARY", ["game_foundation", "engine_core", "game_net"])})
        self.assertEqual(status, 1)
        self.assertEqual(lines, ["game_ui links game_net: layer 2 links layer 3",
                                 "link cycle among game/ targets: game_net -> game_ui -> game_net"])

    def test_a_same_layer_sibling_it_links_may_be_included(self):
        status, lines = run_checker(
            {"game/social/clan.h": '#pragma once\n#include "game/fx/spark.h"\n'},
            {"game_social": ("game/social", "STATIC_LIBRARY", ["game_net", "game_fx"])})
        self.assertEqual((status, lines), (0, []))

    def test_same_layer_siblings_that_link_each_other_are_a_cycle(self):
        status, lines = run_checker(
            {"game/social/clan.h": '#pragma once\n#include "game/fx/spark.h"\n',
             "game/fx/spark.cpp": '#include "game/social/clan.h"\n'},
            {"game_social": ("game/social", "STATIC_LIBRARY", ["game_net", "game_fx"]),
             "game_fx": ("game/fx", "STATIC_LIBRARY", ["game_foundation", "game_social"])})
        self.assertEqual(status, 1)
        self.assertEqual(lines, ["link cycle among game/ targets: game_fx -> game_social -> game_fx"])

    def test_every_bad_edge_of_a_file_is_listed(self):
        status, lines = run_checker(
            {"game/foundation/bad.cpp": '#include "game/net/ajax.h"\n#include <map>\n#include "game/ui/popup.h"\n'})
        self.assertEqual(status, 1)
        self.assertEqual([line.split(": ")[0] for line in lines],
                         ["game/foundation/bad.cpp:1", "game/foundation/bad.cpp:3"])

    def test_a_malformed_table_or_a_missing_graph_is_an_error_not_a_pass(self):
        self.assertEqual(run_checker(layers="1 foundation\nui\n")[0], 2)
        self.assertEqual(run_checker(layers="1 foundation\n2 foundation\n")[0], 2)
        with tempfile.TemporaryDirectory() as root:
            done = subprocess.run([sys.executable, CHECKER, "--root", root, "--graph",
                                   os.path.join(root, "none.txt")], capture_output=True, text=True)
            self.assertEqual(done.returncode, 2)
            self.assertIn("configure first", done.stderr)


if __name__ == "__main__":
    unittest.main()
