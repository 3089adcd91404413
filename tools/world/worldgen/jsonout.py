"""JSON text for hand-readable files: objects one key a line, lists of plain values on one line."""

import json


def _inline(v):
    if isinstance(v, (str, int, float, bool)) or v is None:
        return True
    if isinstance(v, list):
        return all(isinstance(x, (str, int, float, bool)) or x is None or
                   (isinstance(x, list) and all(not isinstance(y, (list, dict)) for y in x)) for x in v)
    if isinstance(v, dict):
        return len(v) <= 2 and all(not isinstance(x, (list, dict)) for x in v.values())
    return False


def dump(value, indent=0):
    pad = "  " * indent
    if _inline(value):
        return json.dumps(value, ensure_ascii=False, separators=(", ", ": ")) if not _is_number_list(value) else \
            json.dumps(value, separators=(",", ":"))
    if isinstance(value, dict):
        items = [f'{pad}  {json.dumps(k)}: {dump(v, indent + 1)}' for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    items = [pad + "  " + dump(v, indent + 1) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + pad + "]"


def _is_number_list(v):
    return isinstance(v, list) and len(v) > 8
