// A tile-map game loop: a scrolling camera draws the visible tiles into a frame
// buffer row by row, sprites move, bounce off solid tiles and collide with each other;
// getters, small methods and int arrays as a game MIDlet writes them.
public class TileMap {
    static final int TILE = 8, MAP_W = 96, MAP_H = 64, VIEW_W = 176, VIEW_H = 208;

    static final class Sprite {
        private int x, y, dx, dy;
        private final int kind;
        private boolean alive = true;

        Sprite(int x, int y, int dx, int dy, int kind) {
            this.x = x;
            this.y = y;
            this.dx = dx;
            this.dy = dy;
            this.kind = kind;
        }

        int getX() {
            return x;
        }

        int getY() {
            return y;
        }

        int getKind() {
            return kind;
        }

        boolean isAlive() {
            return alive;
        }

        void kill() {
            alive = false;
        }

        void move(TileMap map) {
            int nx = x + dx, ny = y + dy;
            if (map.isSolid(nx / TILE, y / TILE) || map.isSolid((nx + TILE - 1) / TILE, y / TILE)) {
                dx = -dx;
                nx = x;
            }
            if (map.isSolid(nx / TILE, ny / TILE) || map.isSolid(nx / TILE, (ny + TILE - 1) / TILE)) {
                dy = -dy;
                ny = y;
            }
            x = nx;
            y = ny;
        }

        boolean overlaps(Sprite o) {
            return x < o.x + TILE && o.x < x + TILE && y < o.y + TILE && o.y < y + TILE;
        }
    }

    private final byte[] tiles = new byte[MAP_W * MAP_H];
    private final int[][] tileImages = new int[16][TILE * TILE];
    private final int[] frame = new int[VIEW_W * VIEW_H];
    private final Sprite[] sprites = new Sprite[40];
    private int seed = 12345;

    int random(int n) {
        seed = seed * 1103515245 + 12345;
        return ((seed >>> 16) & 0x7fff) % n;
    }

    boolean isSolid(int tx, int ty) {
        if (tx < 0 || ty < 0 || tx >= MAP_W || ty >= MAP_H) return true;
        return tiles[ty * MAP_W + tx] >= 12;
    }

    TileMap() {
        for (int ty = 0; ty < MAP_H; ty++) {
            for (int tx = 0; tx < MAP_W; tx++) {
                boolean edge = tx == 0 || ty == 0 || tx == MAP_W - 1 || ty == MAP_H - 1;
                tiles[ty * MAP_W + tx] = (byte) (edge ? 15 : random(14));
            }
        }
        for (int t = 0; t < 16; t++) {
            for (int p = 0; p < TILE * TILE; p++) tileImages[t][p] = (t * 0x111111) ^ (p * 0x010203);
        }
        for (int i = 0; i < sprites.length; i++) {
            int x, y;
            do {
                x = 1 + random(MAP_W - 2);
                y = 1 + random(MAP_H - 2);
            } while (isSolid(x, y));
            sprites[i] = new Sprite(x * TILE, y * TILE, random(2) == 0 ? -1 : 1, random(3) - 1, i % 4);
        }
    }

    void drawTiles(int cameraX, int cameraY) {
        for (int py = 0; py < VIEW_H; py++) {
            int worldY = cameraY + py;
            int rowBase = (worldY / TILE) * MAP_W;
            int inTileY = (worldY % TILE) * TILE;
            int out = py * VIEW_W;
            for (int px = 0; px < VIEW_W; px += TILE) {
                int worldX = cameraX + px;
                int[] image = tileImages[tiles[rowBase + worldX / TILE]];
                int from = inTileY + worldX % TILE;
                int n = TILE - worldX % TILE;
                if (px + n > VIEW_W) n = VIEW_W - px;
                for (int k = 0; k < n; k++) frame[out + px + k] = image[from + k];
            }
        }
    }

    void drawSprite(Sprite s, int cameraX, int cameraY) {
        int sx = s.getX() - cameraX, sy = s.getY() - cameraY;
        int color = 0xff0000 >> (s.getKind() * 4);
        for (int y = 0; y < TILE; y++) {
            int py = sy + y;
            if (py < 0 || py >= VIEW_H) continue;
            for (int x = 0; x < TILE; x++) {
                int px = sx + x;
                if (px >= 0 && px < VIEW_W && ((x ^ y) & 1) == 0) frame[py * VIEW_W + px] = color;
            }
        }
    }

    int tick(int frameNumber) {
        Sprite player = sprites[0];
        int cameraX = player.getX() - VIEW_W / 2, cameraY = player.getY() - VIEW_H / 2;
        if (cameraX < 0) cameraX = 0;
        if (cameraY < 0) cameraY = 0;
        if (cameraX > MAP_W * TILE - VIEW_W) cameraX = MAP_W * TILE - VIEW_W;
        if (cameraY > MAP_H * TILE - VIEW_H) cameraY = MAP_H * TILE - VIEW_H;
        drawTiles(cameraX, cameraY);
        int hits = 0;
        for (int i = 0; i < sprites.length; i++) {
            Sprite s = sprites[i];
            if (!s.isAlive()) continue;
            s.move(this);
            for (int j = 0; j < i; j++) {
                if (sprites[j].isAlive() && s.overlaps(sprites[j])) hits++;
            }
            drawSprite(s, cameraX, cameraY);
        }
        if (frameNumber % 50 == 49) {
            Sprite s = sprites[1 + random(sprites.length - 1)];
            if (s.isAlive()) {
                s.kill();
            } else {
                sprites[1 + random(sprites.length - 1)] = new Sprite(s.getX(), s.getY(), 1, -1, 3);
            }
        }
        return hits;
    }

    int checksum() {
        int sum = 0;
        for (int i = 0; i < frame.length; i++) sum = sum * 31 + frame[i];
        return sum;
    }

    public static void main(String[] args) {
        int frames = args.length > 0 ? Integer.parseInt(args[0]) : 60;
        TileMap game = new TileMap();
        int hits = 0;
        for (int f = 0; f < frames; f++) hits += game.tick(f);
        System.out.println("frames " + frames + " hits " + hits + " frame " + game.checksum());
    }
}
