"""The parts of the town that tools/town/gerar_cidade.py assembles: its looks, the
garage on its showroom lot, the driving HUD, the jobs and the demo route."""
