// Interfaces: abstract methods implemented by classes, an interface that
// extends another, an interface constant, an abstract class between, a
// class implementing two interfaces, and calls through invokeinterface,
// instanceof and checkcast of interface types. (No default method: the
// reassembled class file is of a version that allows none.)
interface Measured {
    int UNKNOWN = -1;

    int area();
}

interface Shape extends Measured {
    String label();
}

abstract class Polygon implements Shape {
    protected final int sides;

    Polygon(int sides) {
        this.sides = sides;
    }

    public abstract int area();

    public String label() {
        return sides + "-gon";
    }
}

class Square extends Polygon {
    private final int side;

    Square(int side) {
        super(4);
        this.side = side;
    }

    public int area() {
        return side * side;
    }

    public String label() {
        return "square";
    }
}

class Triangle extends Polygon {
    private final int base, height;

    Triangle(int base, int height) {
        super(3);
        this.base = base;
        this.height = height;
    }

    public int area() {
        return base * height / 2;
    }
}

class Blob implements Measured, Comparable {
    public int area() {
        return UNKNOWN;
    }

    public int compareTo(Object other) {
        return area() - ((Measured) other).area();
    }
}

public class Shapes {
    static String describe(Shape s) {
        return s.label() + " of area " + s.area();
    }

    static int total(Measured[] all) {
        int sum = 0;
        for (int i = 0; i < all.length; i++)
            sum += all[i].area();
        return sum;
    }

    public static void main(String[] args) {
        Measured[] all = {new Square(3), new Triangle(4, 5), new Blob(), new Square(1)};
        for (Measured m : all) {
            if (m instanceof Shape) {
                Shape s = (Shape) m;
                System.out.println(describe(s));
            } else {
                System.out.println("measured only: " + m.area());
            }
            if (m instanceof Polygon)
                System.out.println("  sides " + ((Polygon) m).sides);
        }
        System.out.println("total " + total(all));
        Comparable c = new Blob();
        System.out.println("compare " + c.compareTo(all[0]));
        System.out.println("constant " + Measured.UNKNOWN);
    }
}
